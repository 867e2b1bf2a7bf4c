/*
 * Saves a KMesh to a binary file and rebuilds one from it. MeshWriter and MeshReader walk the same
 * sequence of fields, so a change to one needs the same change in the other. The order also serves
 * the reader: material passes name textures by index, skins name bones and displays name
 * materials, so what is referred to comes first. The reader does several reads and then tests ok()
 * once, before the values are relied on. A load that fails part way leaves a half-built mesh,
 * which K_loadBinMesh clears.
 */
#include "KBinMeshLoader.h"

#include <cstdio>
#include <string>

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnimRef.h"
#include "KBinReader.h"
#include "KBinWriter.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KFXRef.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMaterial.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KShaderRef.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTexturesAnimRef.h"
#include "KTools.h"

// Vector arrays are passed on as a pointer to the first x and a total number of floats, so padding
// inside or between elements would shift the values that follow it.
static_assert(sizeof(KVector2) == 8 && sizeof(KVector3) == 12 && sizeof(KColor) == 4,
              "vertex arrays are read and written as packed floats and bytes");

namespace {

const char* const SIGNATURE = "KMESH";
// Version 2 added the mipmap flag after a texture's image name. The reader uses the number for
// that one choice, so another change of layout needs a new number and a new branch there.
const int VERSION = 2;
const size_t MAX_NAME = 255;

// Smallest size of each record on disk, for checking counts before allocating.
const size_t RANGE_SIZE = 12;
// Image flag, generation mode, two wrap modes, translate, scale and rotation: 33 bytes. The image
// name and mipmap flag are left out, since a texture without an image has neither.
const size_t TEXTURE_MIN_SIZE = 1 + 4 + 8 + 8 + 8 + 4;
// Two effect flags, type, opacity, shininess, custom value, blend mode, four colours of 12 bytes
// and the pass count: 74 bytes, for a material with no effects and no passes.
const size_t MATERIAL_MIN_SIZE = 1 + 1 + 4 + 4 + 4 + 4 + 4 + 48 + 4;
const size_t PASS_SIZE = 12;
// The parent index takes 4 bytes and the ten floats 40 (position 3, rotation 4, scale 3); the
// other 4 are for the name.
const size_t BONE_MIN_SIZE = 4 + 4 + 40;
// Box, index count, the counts of the five vertex arrays, channel count, skin flag and display
// count: 57 bytes for an empty sub-mesh. The index type is not counted, as it is stored only when
// there are indices.
const size_t SUBMESH_MIN_SIZE = 24 + 4 + 20 + 4 + 1 + 4;
const size_t SKIN_POINT_MIN_SIZE = 8;
// A 16-bit bone number and a float weight.
const size_t LINK_SIZE = 6;
const size_t DISPLAY_SIZE = 20;
const size_t CHANNEL_SIZE = 8;

// Directory that reference names are relative to; "./" for a bare file name.
std::string directoryOf(const char* filename)
{
    std::string directory = getRepertory(std::string(filename));
    return directory.empty() ? std::string("./") : directory;
}

// ---- writing ----

class MeshWriter
{
public:
    // The mesh is borrowed and must outlive the writer; the directory is copied.
    MeshWriter(const KMesh* mesh, const std::string& directory) : m_mesh(mesh), m_directory(directory) {}

    // Fills m_out and leaves saving to the caller. Counts go ahead of their records, so that the
    // reader can check them and allocate before it reads the records.
    void write()
    {
        m_out.writeSignature(SIGNATURE);
        m_out.writeInt(VERSION);
        writeReference(m_mesh->getArmatureAnimRef());
        writeReference(m_mesh->getTexturesAnimRef());
        writeReference(m_mesh->getMaterialsAnimRef());

        unsigned int ranges = m_mesh->getAnimsRangesNumber();
        m_out.writeInt((int32_t)ranges);
        for (unsigned int i = 0; i < ranges; i++)
        {
            const KAnimRange* range = m_mesh->getAnimRange(i);
            m_out.writeInt(range->start);
            m_out.writeInt(range->end);
            m_out.writeInt(range->loops);
        }

        unsigned int textures = m_mesh->getTexturesNumber();
        m_out.writeInt((int32_t)textures);
        for (unsigned int i = 0; i < textures; i++)
            writeTexture(m_mesh->getTexture(i));

        unsigned int materials = m_mesh->getMaterialsNumber();
        m_out.writeInt((int32_t)materials);
        for (unsigned int i = 0; i < materials; i++)
            writeMaterial(m_mesh->getMaterial(i));

        const KArmature* armature = m_mesh->getArmature();
        m_out.writeFlag(armature != nullptr);
        if (armature)
            writeArmature(armature);

        writeBox(m_mesh->getBoundingBox());
        unsigned int subMeshs = m_mesh->getSubMeshsNumber();
        m_out.writeInt((int32_t)subMeshs);
        for (unsigned int i = 0; i < subMeshs; i++)
            writeSubMesh(m_mesh->getSubMesh(i));
    }

    const KBinWriter& output() const { return m_out; }

private:
    // A null reference and one with an empty name are both stored as an empty name, which the
    // reader takes as no reference. Other names are made relative to m_directory, so that a mesh
    // and its files can be moved together.
    void writeReference(const KDataRef* ref)
    {
        if (!ref || !ref->getFilename()[0])
        {
            m_out.writeReference(std::string());
            return;
        }
        m_out.writeReference(getLocalFilename(m_directory, std::string(ref->getFilename())));
    }

    void writeBox(const KBox3d* box)
    {
        m_out.writeFloats(&box->min.x, 3);
        m_out.writeFloats(&box->max.x, 3);
    }

    void writeTexture(const KTexture* texture)
    {
        const KTextureRef* ref = texture->getTextureRef();
        // One test decides both the reference and the mipmap flag, so the flag is present exactly
        // when the reader has been told of an image. Writing it without an image would shift the
        // fields after it.
        bool hasImage = ref && ref->getFilename()[0];
        writeReference(hasImage ? ref : nullptr);
        if (hasImage)
            m_out.writeFlag(ref->isMipmapEnabled());
        m_out.writeInt(texture->getGenMode());
        m_out.writeInt(texture->getUWrapMode());
        m_out.writeInt(texture->getVWrapMode());
        m_out.writeFloat(texture->getTexTranslate().x);
        m_out.writeFloat(texture->getTexTranslate().y);
        m_out.writeFloat(texture->getTexScale().x);
        m_out.writeFloat(texture->getTexScale().y);
        m_out.writeFloat(texture->getTexRotate());
    }

    // A missing program costs one flag byte. Otherwise the flag is followed by the vertex shader's
    // name and then the fragment shader's, the order in which readEffect takes them.
    void writeEffect(const KFXRef* fx)
    {
        m_out.writeFlag(fx != nullptr);
        if (fx)
        {
            writeReference(fx->getVertexShaderRef());
            writeReference(fx->getFragmentShaderRef());
        }
    }

    void writeColor(const KVector3& color) { m_out.writeFloats(&color.x, 3); }

    void writeMaterial(const KMaterial* material)
    {
        writeEffect(material->getFX());
        writeEffect(material->getZFX());
        m_out.writeInt(material->getType());
        m_out.writeFloat(material->getOpacity());
        m_out.writeFloat(material->getShininess());
        m_out.writeFloat(material->getCustomValue());
        m_out.writeInt(material->getBlendMode());
        writeColor(material->getEmit());
        writeColor(material->getDiffuse());
        writeColor(material->getSpecular());
        writeColor(material->getCustomColor());
        unsigned int passes = material->getTexturesPassNumber();
        m_out.writeInt((int32_t)passes);
        for (unsigned int i = 0; i < passes; i++)
        {
            const KTexturePass* pass = material->getTexturePass(i);
            // A pointer means nothing in a file, so the texture is stored as its position in the
            // mesh's list. The reader takes a negative number as a pass without texture.
            m_out.writeInt(m_mesh->getTextureIndex(pass->getTexture()));
            m_out.writeInt(pass->getCombineMode());
            m_out.writeInt((int32_t)pass->getMapChannel());
        }
    }

    void writeArmature(const KArmature* armature)
    {
        unsigned int bones = armature->getBonesNumber();
        m_out.writeInt((int32_t)bones);
        for (unsigned int i = 0; i < bones; i++)
        {
            const KOBone* bone = armature->getBone(i);
            m_out.writeName(bone->getName());
            // The parent is found by position, so bones sharing a name keep their own parents.
            int parent = -1;
            // The index stays -1 for a bone without parent, and also when the parent is an object
            // outside this armature's bones.
            const KObject3d* parentObject = bone->getParent();
            for (unsigned int j = 0; parentObject && j < bones; j++)
            {
                if (armature->getBone(j) == parentObject)
                {
                    parent = (int)j;
                    break;
                }
            }
            m_out.writeInt(parent);
            m_out.writeFloats(&bone->getPosition().x, 3);
            // Written one by one, so that the order x, y, z, w in the file does not depend on how
            // KQuaternion lays out its members.
            const KQuaternion& rotation = bone->getRotation();
            m_out.writeFloat(rotation.x);
            m_out.writeFloat(rotation.y);
            m_out.writeFloat(rotation.z);
            m_out.writeFloat(rotation.w);
            m_out.writeFloats(&bone->getScale().x, 3);
        }
    }

    void writeSubMesh(const KSubMesh* subMesh)
    {
        writeBox(subMesh->getBoundingBox());

        // A null array counts as empty whatever size the sub-mesh reports. The vertex arrays below
        // follow the same rule, and a count of 0 has no data after it.
        unsigned int indices = subMesh->getIndices() ? subMesh->getIndicesSize() : 0;
        m_out.writeInt((int32_t)indices);
        if (indices > 0)
        {
            // The type tells the reader whether 2 or 4 bytes per index follow. It is written
            // inside this branch because the reader looks for it only after a count above 0.
            K_TYPES type = subMesh->getIndicesType();
            m_out.writeInt(type);
            if (type == K_UINT)
                m_out.writeUInt32s(static_cast<const uint32_t*>(subMesh->getIndices()), indices);
            else
                m_out.writeUInt16s(static_cast<const uint16_t*>(subMesh->getIndices()), indices);
        }

        unsigned int vertices = subMesh->getVertices() ? subMesh->getVerticesSize() : 0;
        m_out.writeInt((int32_t)vertices);
        // The count stored is of vertices, not floats: 100 vertices give the number 100 and then
        // 300 floats, 1200 bytes.
        if (vertices)
            m_out.writeFloats(&subMesh->getVertices()->x, (size_t)vertices * 3);
        unsigned int normals = subMesh->getNormals() ? subMesh->getNormalsSize() : 0;
        m_out.writeInt((int32_t)normals);
        if (normals)
            m_out.writeFloats(&subMesh->getNormals()->x, (size_t)normals * 3);
        unsigned int tangents = subMesh->getTangents() ? subMesh->getTangentsSize() : 0;
        m_out.writeInt((int32_t)tangents);
        if (tangents)
            m_out.writeFloats(&subMesh->getTangents()->x, (size_t)tangents * 3);
        unsigned int texCoords = subMesh->getTexCoords() ? subMesh->getTexCoordsSize() : 0;
        m_out.writeInt((int32_t)texCoords);
        if (texCoords)
            m_out.writeFloats(&subMesh->getTexCoords()->x, (size_t)texCoords * 2);
        unsigned int colors = subMesh->getColors() ? subMesh->getColorsSize() : 0;
        m_out.writeInt((int32_t)colors);
        if (colors)
            m_out.writeBytes(subMesh->getColors(), (size_t)colors * 4);

        // The map is walked in ascending channel order, so the order of these pairs does not
        // depend on the order in which channels were set.
        const std::map<unsigned int, unsigned int>& channels = subMesh->getMapChannelsOffset();
        m_out.writeInt((int32_t)channels.size());
        for (const auto& channel : channels)
        {
            m_out.writeInt((int32_t)channel.first);
            m_out.writeInt((int32_t)channel.second);
        }

        const KSkinData* skin = subMesh->getSkinData();
        m_out.writeFlag(skin != nullptr);
        if (skin)
        {
            unsigned int points = skin->getPointsNumber();
            m_out.writeInt((int32_t)points);
            for (unsigned int i = 0; i < points; i++)
            {
                const KSkinPoint* point = skin->getPoint(i);
                unsigned int links = point->getBonesNumber();
                m_out.writeInt((int32_t)point->getVertexId());
                m_out.writeInt((int32_t)links);
                if (links > 0)
                {
                    // The bone numbers of a point come together, followed by its weights, not in
                    // pairs. A point with 2 links takes 8 + 4 + 8 = 20 bytes.
                    m_out.writeUInt16s(point->getBonesIds(), links);
                    m_out.writeFloats(point->getWeights(), links);
                }
            }
        }

        unsigned int displays = subMesh->getDisplaysNumber();
        m_out.writeInt((int32_t)displays);
        for (unsigned int i = 0; i < displays; i++)
        {
            const KDisplay* display = subMesh->getDisplay(i);
            m_out.writeInt(display->getPrimitiveType());
            m_out.writeInt((int32_t)display->getBegin());
            m_out.writeInt((int32_t)display->getSize());
            // Stored as a position in the mesh's material list; the reader sets no material when
            // the number is negative.
            m_out.writeInt(m_mesh->getMaterialIndex(display->getMaterial()));
            m_out.writeInt(display->getCullMode());
        }
    }

    const KMesh* m_mesh;
    std::string m_directory;
    KBinWriter m_out;
};

// ---- reading ----

class MeshReader
{
public:
    // The engine instance must exist by now, but its level may be null. Names are then still read,
    // to stay in step with the file, and what they refer to is not loaded.
    MeshReader(KBinReader* in, KMesh* mesh, const std::string& directory)
        : m_in(in), m_mesh(mesh), m_directory(directory), m_level(KEngine::getInstance()->getLevel())
    {
    }

    // Builds the mesh in file order, stopping at the first failure. False can leave the mesh
    // partly filled, so the caller has to clear it.
    bool read()
    {
        int version = m_in->readInt();
        std::string armatureAnim = readReference();
        std::string texturesAnim = readReference();
        std::string materialsAnim = readReference();
        // Tested before the names are used, so that a file cut short here does not make the level
        // load animations.
        if (!m_in->ok())
            return false;
        if (m_level)
        {
            if (!armatureAnim.empty())
                m_mesh->setArmatureAnimRef(m_level->loadArmatureAnim(armatureAnim.c_str(), true));
            if (!texturesAnim.empty())
                m_mesh->setTexturesAnimRef(m_level->loadTexturesAnim(texturesAnim.c_str(), true));
            if (!materialsAnim.empty())
                m_mesh->setMaterialsAnimRef(m_level->loadMaterialsAnim(materialsAnim.c_str(), true));
        }

        // The record size lets the count be checked against the bytes left: with 100 bytes to go,
        // more than 8 ranges of 12 bytes cannot be there.
        unsigned int ranges = m_in->readCount(RANGE_SIZE);
        KAnimRange* range = m_mesh->allocAnimsRanges(ranges);
        for (unsigned int i = 0; i < ranges && range; i++)
        {
            range[i].start = m_in->readInt();
            range[i].end = m_in->readInt();
            range[i].loops = m_in->readInt();
        }

        unsigned int textures = m_in->readCount(TEXTURE_MIN_SIZE);
        m_mesh->allocTextures(textures);
        // readTexture returns nothing and reports failure through the reader's state, hence the
        // test of ok() in the loop condition.
        for (unsigned int i = 0; i < textures && m_in->ok(); i++)
            readTexture(version);

        unsigned int materials = m_in->readCount(MATERIAL_MIN_SIZE);
        m_mesh->allocMaterials(materials);
        for (unsigned int i = 0; i < materials && m_in->ok(); i++)
        {
            // This one returns a result, because a material can be refused while the reader itself
            // is still fine, for instance for a negative map channel.
            if (!readMaterial())
                return false;
        }

        if (m_in->readFlag() && !readArmature())
            return false;

        readBox(m_mesh->getBoundingBox());
        unsigned int subMeshs = m_in->readCount(SUBMESH_MIN_SIZE);
        // The count must be known to be good before it sizes the allocation below.
        if (!m_in->ok())
            return false;
        KSubMesh* subMesh = m_mesh->allocSubMeshs(subMeshs);
        for (unsigned int i = 0; i < subMeshs; i++)
        {
            if (!readSubMesh(&subMesh[i]))
                return false;
        }
        return m_in->ok();
    }

private:
    // The absolute name of a reference; empty for none.
    std::string readReference()
    {
        std::string name = m_in->readReference(MAX_NAME);
        if (name.empty())
            return name;
        return getGlobalFilename(m_directory, name);
    }

    void readBox(KBox3d* box)
    {
        m_in->readFloats(&box->min.x, 3);
        m_in->readFloats(&box->max.x, 3);
    }

    void readTexture(int version)
    {
        // Takes apart what writeReference stored, a flag and then a name, because the presence of
        // the mipmap flag hangs on the first.
        bool hasImage = m_in->readFlag();
        std::string image;
        bool mipmap = true;
        if (hasImage)
        {
            image = m_in->readName(MAX_NAME);
            // Version 1 files have no such flag; their textures keep the true set above.
            if (version >= 2)
                mipmap = m_in->readFlag();
        }
        int genMode = m_in->readInt();
        int wrapU = m_in->readInt();
        int wrapV = m_in->readInt();
        float values[5];
        m_in->readFloats(values, 5);
        // The record is read whole before a texture is added, so a truncated one leaves no texture
        // behind with made-up values.
        if (!m_in->ok())
            return;

        KTexture* texture = m_mesh->addNewTexture(nullptr);
        if (!texture)
        {
            // Passes a refused texture on to the loop in read(), which looks at the reader's
            // state.
            m_in->fail();
            return;
        }
        // Without a level the texture is still added, though with no image, so that the texture
        // numbers in the material passes keep their meaning.
        if (!image.empty() && m_level)
            texture->setTextureRef(m_level->loadTexture(getGlobalFilename(m_directory, image).c_str(), mipmap, true));
        texture->setGenMode(genMode);
        texture->setUWrapMode((K_WRAP_MODES)wrapU);
        texture->setVWrapMode((K_WRAP_MODES)wrapV);
        texture->setTexTranslate(KVector2(values[0], values[1]));
        texture->setTexScale(KVector2(values[2], values[3]));
        texture->setTexRotate(values[4]);
    }

    // The program of two shader references; null when there is no level or either fails.
    KFXRef* readEffect()
    {
        // Both names are read before either is judged, which leaves the reader at the next field
        // whatever the outcome. A null result does not fail the load: the material is then built
        // without this program.
        std::string vertex = readReference();
        std::string fragment = readReference();
        if (!m_in->ok() || !m_level || vertex.empty() || fragment.empty())
            return nullptr;
        KShaderRef* vertexShader = m_level->loadShader(vertex.c_str(), 0);
        KShaderRef* fragmentShader = m_level->loadShader(fragment.c_str(), 1);
        if (!vertexShader || !fragmentShader)
            return nullptr;
        return m_level->createFX(vertexShader, fragmentShader);
    }

    KVector3 readColor()
    {
        KVector3 color;
        m_in->readFloats(&color.x, 3);
        return color;
    }

    bool readMaterial()
    {
        // The two references are in the file only when the flag before them is set, so readEffect
        // must not be called otherwise.
        KFXRef* fx = m_in->readFlag() ? readEffect() : nullptr;
        KFXRef* zfx = m_in->readFlag() ? readEffect() : nullptr;
        int type = m_in->readInt();
        float opacity = m_in->readFloat();
        float shininess = m_in->readFloat();
        float customValue = m_in->readFloat();
        int blendMode = m_in->readInt();
        KVector3 emit = readColor();
        KVector3 diffuse = readColor();
        KVector3 specular = readColor();
        KVector3 customColor = readColor();
        unsigned int passes = m_in->readCount(PASS_SIZE);
        // The material is created once its fixed fields and the pass count have been read; a
        // truncated record adds nothing to the mesh.
        KMaterial* material = m_in->ok() ? m_mesh->addNewMaterial() : nullptr;
        if (!material)
            return false;

        material->setFX(fx);
        material->setZFX(zfx);
        material->setType(type);
        material->setOpacity(opacity);
        material->setShininess(shininess);
        material->setCustomValue(customValue);
        material->setBlendMode((K_BLEND_MODES)blendMode);
        material->setEmit(emit);
        material->setDiffuse(diffuse);
        material->setSpecular(specular);
        material->setCustomColor(customColor);
        material->allocTexturesPass(passes);
        for (unsigned int i = 0; i < passes; i++)
        {
            int textureIndex = m_in->readInt();
            int combineMode = m_in->readInt();
            int mapChannel = m_in->readInt();
            // A negative channel would turn into a huge one in the cast below: -1 becomes
            // 4294967295.
            if (!m_in->ok() || mapChannel < 0)
                return false;
            // The textures were read before the materials, so the index can be resolved at once. A
            // negative one gives a pass with a null texture.
            KTexture* texture = textureIndex >= 0 ? m_mesh->getTexture((unsigned int)textureIndex) : nullptr;
            if (!material->addTexturePass(texture, (K_TEX_COMBINE_MODES)combineMode, (unsigned int)mapChannel))
                return false;
        }
        return true;
    }

    bool readArmature()
    {
        unsigned int bones = m_in->readCount(BONE_MIN_SIZE);
        if (!m_in->ok())
            return false;
        KArmature* armature = m_mesh->createArmature();
        armature->allocBones(bones);
        // The bones are all created before the first is filled in, because a parent may come later
        // in the file: bone 2 can name bone 5.
        for (unsigned int i = 0; i < bones; i++)
        {
            if (!armature->addNewBone())
                return false;
        }
        for (unsigned int i = 0; i < bones; i++)
        {
            std::string name = m_in->readName(MAX_NAME);
            int parent = m_in->readInt();
            float values[10];
            m_in->readFloats(values, 10);
            // With 3 bones, parents from -1 to 2 are accepted, -1 being a bone without parent.
            // This keeps getBone below within the list.
            if (!m_in->ok() || parent < -1 || parent >= (int)bones)
                return false;
            KOBone* bone = armature->getBone(i);
            bone->setName(name.c_str());
            // Refused links (the bone itself, or one of its descendants) would be a cycle.
            if (parent >= 0 && !bone->linkTo(armature->getBone((unsigned int)parent)))
                return false;
            bone->setPosition(KVector3(values[0], values[1], values[2]));
            bone->setRotation(KQuaternion(values[3], values[4], values[5], values[6]));
            bone->setScale(KVector3(values[7], values[8], values[9]));
        }
        // Left until after the loop, since a bone may be filled in before its parent and the
        // matrices depend on the finished pose.
        armature->constructBonesInversePoseMatrix();
        return true;
    }

    // The limit is exclusive: for 100 vertices, 99 passes and 100 does not. With a count of 0 the
    // pointer is not touched, so it may be null, as for a sub-mesh without indices.
    template <typename T>
    bool indicesBelow(const T* indices, unsigned int count, unsigned int limit)
    {
        for (unsigned int i = 0; i < count; i++)
        {
            if (indices[i] >= limit)
                return false;
        }
        return true;
    }

    // Reads the arrays first and then checks what points into them: indices, skin points and
    // displays. False leaves the sub-mesh partly filled, for K_loadBinMesh to clear.
    bool readSubMesh(KSubMesh* subMesh)
    {
        readBox(subMesh->getBoundingBox());

        // The width of an index is not known yet, so the count is checked for the smaller one, 2
        // bytes, and again below once the type is read. 1000 indices with 3000 bytes left pass
        // here, but are refused as K_UINT, which needs 4000.
        unsigned int indices = m_in->readCount(2);
        K_TYPES indexType = K_USHORT;
        if (indices > 0)
        {
            indexType = (K_TYPES)m_in->readInt();
            if (!m_in->ok() || (indexType != K_USHORT && indexType != K_UINT) ||
                (uint64_t)indices * K_getTypeSize(indexType) > m_in->getRemaining())
                return false;
            void* data = subMesh->allocIndices(indices, indexType);
            if (!data)
                return false;
            if (indexType == K_UINT)
                m_in->readUInt32s(static_cast<uint32_t*>(data), indices);
            else
                m_in->readUInt16s(static_cast<uint16_t*>(data), indices);
        }

        // 12 is the size of three floats. The count is of vertices, so readArray gets three times
        // as many floats. The arrays below work alike, with 8 bytes and two floats for texture
        // coordinates.
        unsigned int vertices = m_in->readCount(12);
        if (vertices && !readArray(subMesh->allocVertices(vertices), vertices * 3))
            return false;
        unsigned int normals = m_in->readCount(12);
        if (normals && !readArray(subMesh->allocNormals(normals), normals * 3))
            return false;
        unsigned int tangents = m_in->readCount(12);
        if (tangents && !readArray(subMesh->allocTangents(tangents), tangents * 3))
            return false;
        unsigned int texCoords = m_in->readCount(8);
        if (texCoords && !readArray(subMesh->allocTexCoords(texCoords), texCoords * 2))
            return false;
        unsigned int colors = m_in->readCount(4);
        if (colors)
        {
            KColor* data = subMesh->allocColors(colors);
            if (!data)
                return false;
            m_in->readBytes(data, (size_t)colors * 4);
        }
        if (!m_in->ok())
            return false;

        // The indices can be checked only now, as the vertex count follows them in the file. One
        // at or past that count would make drawing read outside the vertex arrays.
        if (indexType == K_UINT)
        {
            if (!indicesBelow(static_cast<const uint32_t*>(subMesh->getIndices()), indices, vertices))
                return false;
        }
        else if (!indicesBelow(static_cast<const uint16_t*>(subMesh->getIndices()), indices, vertices))
            return false;

        unsigned int channels = m_in->readCount(CHANNEL_SIZE);
        for (unsigned int i = 0; i < channels; i++)
        {
            int channel = m_in->readInt();
            int offset = m_in->readInt();
            // Both are stored signed but used unsigned, so a negative value must be stopped before
            // the casts.
            if (!m_in->ok() || channel < 0 || offset < 0)
                return false;
            subMesh->setMapChannelOffset((unsigned int)channel, (unsigned int)offset);
        }

        // The skin needs the vertex count to check the vertex number of its points.
        if (m_in->readFlag() && !readSkin(subMesh, vertices))
            return false;

        unsigned int displays = m_in->readCount(DISPLAY_SIZE);
        if (!m_in->ok())
            return false;
        // A display is a range of indices if the sub-mesh has them, and of vertices otherwise.
        // With 36 indices, begin 30 and size 6 are accepted, while size 7 is refused. The sum is
        // made in 64 bits so that it cannot wrap.
        uint64_t limit = indices > 0 ? indices : vertices;
        subMesh->allocDisplays(displays);
        for (unsigned int i = 0; i < displays; i++)
        {
            int primitive = m_in->readInt();
            int begin = m_in->readInt();
            int size = m_in->readInt();
            int materialIndex = m_in->readInt();
            int cullMode = m_in->readInt();
            if (!m_in->ok() || begin < 0 || size < 0 || (uint64_t)begin + (uint64_t)size > limit)
                return false;
            KDisplay* display =
                subMesh->addNewDisplay((K_PRIMITIVE_TYPES)primitive, (unsigned int)begin, (unsigned int)size);
            if (!display)
                return false;
            display->setCullMode((K_CULL_MODES)cullMode);
            // A negative number leaves the display with the material it had from addNewDisplay.
            if (materialIndex >= 0)
                display->setMaterial(m_mesh->getMaterial((unsigned int)materialIndex));
        }
        return true;
    }

    // False when the array could not be had or the file ends first.
    bool readArray(void* data, size_t floats)
    {
        if (!data)
            return false;
        m_in->readFloats(static_cast<float*>(data), floats);
        return m_in->ok();
    }

    // Reads the points and checks both ends of the links: the vertex against this sub-mesh, the
    // bones against the armature. The armature must therefore have been read already, as read()
    // does.
    bool readSkin(KSubMesh* subMesh, unsigned int vertices)
    {
        unsigned int points = m_in->readCount(SKIN_POINT_MIN_SIZE);
        if (!m_in->ok())
            return false;
        KSkinData* skin = subMesh->createSkinData();
        KSkinPoint* point = skin->allocPoints(points);
        if (points && !point)
            return false;
        const KArmature* armature = m_mesh->getArmature();
        // Without an armature the limit is 0, so a point with links is refused, while points
        // without links still load.
        unsigned int bones = armature ? armature->getBonesNumber() : 0;
        for (unsigned int i = 0; i < points; i++)
        {
            int vertex = m_in->readInt();
            unsigned int links = m_in->readCount(LINK_SIZE);
            if (!m_in->ok() || vertex < 0 || (unsigned int)vertex >= vertices)
                return false;
            point[i].setVertexId((unsigned int)vertex);
            // A point without links is valid and has no further data, so the reader is already at
            // the next point.
            if (links == 0)
                continue;
            point[i].allocateBonesLinks(links);
            // The number of links the point now reports shows whether the allocation worked. With
            // fewer, the two reads below would write past its arrays.
            if (point[i].getBonesNumber() != links)
                return false;
            m_in->readUInt16s(point[i].getBonesIds(), links);
            m_in->readFloats(point[i].getWeights(), links);
            if (!m_in->ok() || !indicesBelow(point[i].getBonesIds(), links, bones))
                return false;
        }
        return true;
    }

    KBinReader* m_in;
    KMesh* m_mesh;
    std::string m_directory;
    KLevel* m_level;
};

} // namespace

// References are made relative to the directory of standsFor if it is given, otherwise of
// filename. This lets a mesh be written to scratch/a under the name data/a: its references then
// fit data, where it will be loaded from.
bool binMeshSave(const char* filename, const KMesh* mesh, bool durable, const char* standsFor)
{
    if (!filename || !mesh)
    {
        // Passing a null pointer for %s is undefined, hence the substitute text.
        fprintf(stderr, "Error : can't create file %s\n", filename ? filename : "NULL");
        return false;
    }
    MeshWriter writer(mesh, directoryOf(standsFor ? standsFor : filename));
    writer.write();
    return writer.output().save(filename, durable);
}

// The outcome for the mesh depends on how far loading gets. If the file cannot be opened, a
// warning is logged and the mesh keeps its contents. With another signature or damaged data the
// mesh is left empty and this function logs nothing.
bool K_loadBinMesh(const char* filename, void* data)
{
    KMesh* mesh = static_cast<KMesh*>(data);
    KBinReader in;
    if (!in.open(filename))
    {
        KLog::m_string = std::string("Can't read file ") + (filename ? filename : "NULL");
        KLog::log(K_LOG_WARNING, "K_loadBinMesh", "common/kloaders/kbinmeshloader", __LINE__);
        return false;
    }
    if (!mesh)
        return false;

    // Done before reading because the reader adds to the mesh: old textures left in place would
    // shift the numbers that the passes refer to.
    mesh->clear();
    if (!in.readSignature(SIGNATURE))
        return false;
    MeshReader reader(&in, mesh, directoryOf(filename));
    if (!reader.read())
    {
        // Drops whatever was built before the failure, so that a half-read mesh is not mistaken
        // for a complete one.
        mesh->clear();
        return false;
    }
    return true;
}
