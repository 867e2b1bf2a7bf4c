// xmlMeshLoad: reads an XML mesh file from the disk, checks its indices and generates tangents
// for sub-meshes that have none.
#include "KMeshFile.h"
#include "KMeshTangents.h"
#include "KXmlRead.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTools.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a mesh document into a filled KMesh. xmlMeshLoad peeks at the first bytes, parses the
// document, finds the Mesh element under the Korvane root, clears the target and hands over to
// MeshReader. The reader works in dependency order, because later sections look up earlier ones by
// index: texture passes need the textures, displays the materials, skins the bones. Within a
// sub-mesh the vertices come first, since their count bounds the indices, skin vertices and
// texture channels. The first inconsistency stops the reading, and its reason travels back through
// m_error.
const char* const LOG_FILE = "common/kfilemanager/kmeshload";

// The text travels through KLog's static m_string, so it has to be set just before log() is
// called. The line number logged is the one inside this helper, not the caller's; the message
// itself must tell the cases apart.
void warn(const char* text)
{
    KLog::m_string = text;
    KLog::log(K_LOG_WARNING, "xmlMeshLoad", LOG_FILE, __LINE__);
}

// Same path as warn, at detail level, for progress messages that are not problems.
void detail(const std::string& text)
{
    KLog::m_string = text;
    KLog::log(K_LOG_DETAIL, "xmlMeshLoad", LOG_FILE, __LINE__);
}

// Inverse of combineName in the writer. An unknown name falls back to modulate, and so does a
// missing mode attribute, because pugixml gives an empty string for the value of a null attribute.
K_TEX_COMBINE_MODES combineFromName(const char* name)
{
    if (strcmp(name, "replace") == 0) return K_TEX_COMBINE_REPLACE;
    if (strcmp(name, "alpha") == 0) return K_TEX_COMBINE_ALPHA;
    if (strcmp(name, "add") == 0) return K_TEX_COMBINE_ADD;
    if (strcmp(name, "sub") == 0) return K_TEX_COMBINE_SUB;
    if (strcmp(name, "dot") == 0) return K_TEX_COMBINE_DOT;
    return K_TEX_COMBINE_MODULATE;
}

// A colour component in 0..1 to the nearest byte (so byte / 255 written with "%f" reads back as
// the same byte).
unsigned char colorByte(float value)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends up as 0 instead of reaching the conversion below.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounding matters: byte 128 is written as 0.501961, which times 255 gives about 128.00006 and
    // rounds to 128. Byte 127 is written as 0.498039, which gives about 126.99995; truncation
    // would turn it into 126.
    return (unsigned char)lroundf(value * 255.0f);
}

// Three named attributes, each applied when present, the others 0.
bool readXYZ(const pugi::xml_node& node, const char* nx, const char* ny, const char* nz, KVector3* v)
{
    // A missing element leaves *v untouched and returns false, so the caller can keep the object's
    // own default instead of setting zeros.
    if (!node)
        return false;
    KVector3 r(0.0f, 0.0f, 0.0f);
    xmlReadFloat(node, nx, &r.x);
    xmlReadFloat(node, ny, &r.y);
    xmlReadFloat(node, nz, &r.z);
    *v = r;
    return true;
}

// Writes straight into the box owned by the mesh or sub-mesh. An attribute that is absent leaves
// that side of the box as it was.
void readBox(const pugi::xml_node& node, KBox3d* box)
{
    xmlReadFloat(node, "minx", &box->min.x);
    xmlReadFloat(node, "miny", &box->min.y);
    xmlReadFloat(node, "minz", &box->min.z);
    xmlReadFloat(node, "maxx", &box->max.x);
    xmlReadFloat(node, "maxy", &box->max.y);
    xmlReadFloat(node, "maxz", &box->max.z);
}

// Fills one mesh from one Mesh element. An instance serves a single load: it borrows the mesh and
// the level, and read() is meant to run once on a mesh that has just been cleared.
class MeshReader
{
public:
    MeshReader(KMesh* mesh, const std::string& directory)
        : m_mesh(mesh), m_directory(directory), m_level(KEngine::getInstance()->getLevel()) {}

    // Returns false with a reason in m_error when the file's contents are inconsistent.
    bool read(const pugi::xml_node& meshNode, const char* path)
    {
        // An Animation section inside the mesh file wins; the side file is consulted only when
        // there is none, so the two are not merged.
        pugi::xml_node animation = meshNode.child("Animation");
        if (animation)
            readAnimation(animation);
        else
            readSideAnimation(path);
        // Textures before materials, because a texture pass stores the KTexture found by index in
        // the mesh at that moment.
        readTextures(meshNode.child("Textures"));
        readMaterials(meshNode.child("Materials"));
        // Bones must be in place before the sub-meshes: readSkins checks each bone id against the
        // armature's bone count. Without a Bones element no armature is created here.
        if (pugi::xml_node bones = meshNode.child("Bones"))
            if (!readBones(bones))
                return false;
        return readSubMeshs(meshNode);
    }

    // Points at a string literal, so it stays valid after the mesh is cleared. It is empty until a
    // check has failed.
    const char* getError() const { return m_error; }

private:
    // Undoes the relative form used in the file: names are resolved against the mesh file's
    // directory, not the working directory of the process.
    std::string absolute(const char* file) const { return getGlobalFilename(m_directory, std::string(file)); }

    // Always returns false, so a check can record its reason and leave in one statement. Only the
    // pointer is kept, so pass a literal and not the c_str() of a local string.
    bool fail(const char* error)
    {
        m_error = error;
        return false;
    }

    // Shared by the mesh file and its side file. Names found in the side file are resolved against
    // the mesh's directory too, which is the same place because only the end of the path differs.
    void readAnimation(const pugi::xml_node& node)
    {
        // Only the three animation references need a level; the ranges below are plain numbers and
        // are read without one.
        if (m_level)
        {
            if (pugi::xml_attribute file = node.child("TextureAnim").attribute("file"))
                m_mesh->setTexturesAnimRef(m_level->loadTexturesAnim(absolute(file.value()).c_str(), true));
            if (pugi::xml_attribute file = node.child("MaterialAnim").attribute("file"))
                m_mesh->setMaterialsAnimRef(m_level->loadMaterialsAnim(absolute(file.value()).c_str(), true));
            if (pugi::xml_attribute file = node.child("ArmatureAnim").attribute("file"))
                m_mesh->setArmatureAnimRef(m_level->loadArmatureAnim(absolute(file.value()).c_str(), true));
        }
        pugi::xml_node anims = node.child("Anims");
        unsigned int count = xmlSectionCount(anims, "anim");
        KAnimRange* ranges = count ? m_mesh->allocAnimsRanges(count) : nullptr;
        if (!ranges)
            return;
        unsigned int i = 0;
        // Bounded both by the elements present and by the allocated count, so a count that
        // disagrees with the elements cannot write past the array. The other section loops of this
        // class follow the same pattern.
        for (pugi::xml_node a = anims.child("anim"); a && i < count; a = a.next_sibling("anim"), i++)
        {
            xmlReadInt(a, "start", &ranges[i].start);
            xmlReadInt(a, "end", &ranges[i].end);
            xmlReadInt(a, "loops", &ranges[i].loops);
        }
    }

    // box.mesh gives box.anim; a missing or unreadable side file is no error.
    void readSideAnimation(const char* path)
    {
        // Guards the subtraction below, which would wrap around for a path shorter than four
        // characters.
        size_t length = strlen(path);
        if (length < 4)
            return;
        // Replaces the last four characters, whatever they are: "box.mesh" has 8, so the first 4,
        // "box.", are kept and "anim" is appended.
        std::string side(path, length - 4);
        side.append("anim");
        pugi::xml_document document;
        // No error string is requested, since most failures here just mean that there is no side
        // file.
        if (!xmlParseFile(&document, side.c_str(), nullptr))
            return;
        pugi::xml_node root = document.document_element();
        if (!root || strcmp(root.name(), "Korvane") != 0)
            return;
        if (pugi::xml_node animation = root.child("Animation"))
            readAnimation(animation);
    }

    void readTextures(const pugi::xml_node& node)
    {
        if (!node)
            return;
        detail("entering Textures node");
        unsigned int count = xmlSectionCount(node, "Texture");
        m_mesh->allocTextures(count);
        unsigned int i = 0;
        for (pugi::xml_node t = node.child("Texture"); t && i < count; t = t.next_sibling("Texture"), i++)
        {
            pugi::xml_node image = t.child("image");
            pugi::xml_attribute filename = image.attribute("filename");
            // A null image element gives a null attribute, so this covers both a missing image and
            // an image without a file name. An empty texture is still added to keep the numbering:
            // if texture 1 were skipped, a pass that names texture 2 would get the wrong one.
            if (!filename)
            {
                m_mesh->addNewTexture(nullptr);
                continue;
            }
            // Mipmaps are on when the attribute is missing; when it is present, only the value 1
            // turns them on.
            int mipmap = 1;
            xmlReadInt(image, "mipmap", &mipmap);
            // Without a level the reference is null, yet the texture is still added and its tiling
            // and transform are read.
            KTextureRef* ref = m_level ? m_level->loadTexture(absolute(filename.value()).c_str(), mipmap == 1, true)
                                       : nullptr;
            KTexture* texture = m_mesh->addNewTexture(ref);
            if (!texture)
                continue;
            pugi::xml_node tile = t.child("tile");
            // Only "clamp" clamps and any other text repeats. Without the attribute the texture
            // keeps its own wrap mode.
            if (pugi::xml_attribute u = tile.attribute("u"))
                texture->setUWrapMode(strcmp(u.value(), "clamp") == 0 ? K_WRAP_CLAMP : K_WRAP_REPEAT);
            if (pugi::xml_attribute v = tile.attribute("v"))
                texture->setVWrapMode(strcmp(v.value(), "clamp") == 0 ? K_WRAP_CLAMP : K_WRAP_REPEAT);
            // Starts from the texture's current value, so a file that gives only x leaves y as it
            // was. The scale below works the same way.
            KVector2 translate = texture->getTexTranslate();
            pugi::xml_node tr = t.child("translate");
            xmlReadFloat(tr, "x", &translate.x);
            xmlReadFloat(tr, "y", &translate.y);
            texture->setTexTranslate(translate);
            KVector2 scale = texture->getTexScale();
            pugi::xml_node sc = t.child("scale");
            xmlReadFloat(sc, "x", &scale.x);
            xmlReadFloat(sc, "y", &scale.y);
            texture->setTexScale(scale);
            if (pugi::xml_node rotate = t.child("rotate"))
            {
                float angle = 0.0f;
                xmlReadFloat(rotate, "angle", &angle);
                texture->setTexRotate(angle);
            }
        }
    }

    // Needs both shader files and a level; with one of them missing or failing to load it returns
    // null and the caller leaves the material's effect alone. The vertex shader is loaded with
    // type 0 and the fragment shader with type 1. Used twice per material, for the normal and the
    // Z pair of elements.
    KFXRef* readFX(const pugi::xml_node& material, const char* vertex, const char* fragment)
    {
        pugi::xml_attribute vs = material.child(vertex).attribute("file");
        pugi::xml_attribute fs = material.child(fragment).attribute("file");
        if (!vs || !fs || !m_level)
            return nullptr;
        KShaderRef* vsRef = m_level->loadShader(absolute(vs.value()).c_str(), 0);
        KShaderRef* fsRef = m_level->loadShader(absolute(fs.value()).c_str(), 1);
        if (!vsRef || !fsRef)
            return nullptr;
        return m_level->createFX(vsRef, fsRef);
    }

    void readMaterials(const pugi::xml_node& node)
    {
        if (!node)
            return;
        detail("entering Materials node");
        unsigned int count = xmlSectionCount(node, "Material");
        m_mesh->allocMaterials(count);
        unsigned int i = 0;
        for (pugi::xml_node m = node.child("Material"); m && i < count; m = m.next_sibling("Material"), i++)
        {
            KMaterial* material = m_mesh->addNewMaterial();
            if (!material)
                break;
            int type = 0;
            xmlReadInt(m, "type", &type);
            material->setType(type);
            // The numbers are those of blendToFile. Anything else, such as the 0 written for other
            // modes, leaves the material in the blend mode it was created with.
            int blend = 0;
            if (xmlReadInt(m.child("blend"), "type", &blend))
            {
                if (blend == 2)
                    material->setBlendMode(K_BLEND_ALPHA);
                else if (blend == 3)
                    material->setBlendMode(K_BLEND_ADD);
                else if (blend == 4)
                    material->setBlendMode(K_BLEND_MULTIPLY);
            }
            // These three are set even when their elements are missing, with opacity 1 and the
            // other two 0. The colours below differ: a missing element keeps the material's own
            // colour.
            float opacity = 1.0f, shininess = 0.0f, customValue = 0.0f;
            xmlReadFloat(m.child("opacity"), "value", &opacity);
            xmlReadFloat(m.child("shininess"), "value", &shininess);
            xmlReadFloat(m.child("customValue"), "value", &customValue);
            material->setOpacity(opacity);
            material->setShininess(shininess);
            material->setCustomValue(customValue);
            KVector3 color;
            if (readXYZ(m.child("diffuseColor"), "r", "g", "b", &color))
                material->setDiffuse(color);
            if (readXYZ(m.child("specularColor"), "r", "g", "b", &color))
                material->setSpecular(color);
            if (readXYZ(m.child("emitColor"), "r", "g", "b", &color))
                material->setEmit(color);
            if (readXYZ(m.child("customColor"), "r", "g", "b", &color))
                material->setCustomColor(color);

            pugi::xml_node passes = m.child("TexturesPass");
            unsigned int passCount = xmlSectionCount(passes, "texturePass");
            material->allocTexturesPass(passCount);
            unsigned int p = 0;
            for (pugi::xml_node t = passes.child("texturePass"); t && p < passCount;
                 t = t.next_sibling("texturePass"), p++)
            {
                // The writer leaves the texture attribute out for a pass without a texture, so -1
                // means none. Such a pass is still added, as an empty one, so that the passes
                // after it keep their positions.
                int texture = -1;
                xmlReadInt(t, "texture", &texture);
                if (texture < 0)
                {
                    material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
                    continue;
                }
                unsigned int mapChannel = 0;
                xmlReadUInt(t, "mapChannel", &mapChannel);
                material->addTexturePass(m_mesh->getTexture((unsigned int)texture),
                                         combineFromName(t.attribute("mode").value()), mapChannel);
            }
            if (KFXRef* fx = readFX(m, "vertexShader", "fragmentShader"))
                material->setFX(fx);
            if (KFXRef* zfx = readFX(m, "ZVertexShader", "ZFragmentShader"))
                material->setZFX(zfx);
        }
    }

    // Creates all bones first and fills them in afterwards, so that a child may come before its
    // parent in the file. Bones are matched by position: the id attribute of a Bone element is not
    // read.
    bool readBones(const pugi::xml_node& node)
    {
        detail("entering Bones node");
        KArmature* armature = m_mesh->createArmature();
        unsigned int count = xmlSectionCount(node, "Bone");
        armature->allocBones(count);
        // With three bones, bone 0 may name bone 2 as its parent; the link below needs bone 2 to
        // exist already.
        for (unsigned int i = 0; i < count; i++)
            armature->addNewBone();
        unsigned int i = 0;
        for (pugi::xml_node b = node.child("Bone"); b && i < count; b = b.next_sibling("Bone"), i++)
        {
            KOBone* bone = armature->getBone(i);
            if (pugi::xml_attribute name = b.attribute("name"))
                bone->setName(name.value());
            if (pugi::xml_node parent = b.child("parent"))
            {
                unsigned int parentId = 0;
                xmlReadUInt(parent, "id", &parentId);
                // A parent outside the bones is no parent.
                if (parentId < count)
                    bone->linkTo(armature->getBone(parentId));
            }
            KVector3 v;
            if (readXYZ(b.child("position"), "x", "y", "z", &v))
                bone->setPosition(v);
            if (readXYZ(b.child("rotation"), "x", "y", "z", &v))
                bone->setEulerRotation(v);
            if (readXYZ(b.child("scale"), "x", "y", "z", &v))
                bone->setScale(v);
        }
        // Done once, after the loop, when the links and transforms of all bones are set; an
        // earlier call would work from unfinished poses.
        armature->constructBonesInversePoseMatrix();
        return true;
    }

    // A file without sub-meshes is valid. Otherwise each sub-mesh is read completely before the
    // next, and the first that fails ends the load with its reason already in m_error.
    bool readSubMeshs(const pugi::xml_node& meshNode)
    {
        pugi::xml_node node = meshNode.child("SubMeshs");
        unsigned int count = xmlSectionCount(node, "SubMesh");
        if (count == 0)
            return true;
        KSubMesh* subMeshs = m_mesh->allocSubMeshs(count);
        if (!subMeshs)
            return true;
        readBox(meshNode.child("BoundingBox"), m_mesh->getBoundingBox());
        unsigned int i = 0;
        for (pugi::xml_node s = node.child("SubMesh"); s && i < count; s = s.next_sibling("SubMesh"), i++)
        {
            if (!readSubMesh(s, &subMeshs[i]))
                return false;
            // Runs after the whole sub-mesh has been read, so the generator finds its vertices,
            // normals, texture coordinates and indices in place. Tangents given by the file are
            // kept.
            if (!subMeshs[i].getTangents())
                generateTangents(&subMeshs[i]);
        }
        return true;
    }

    // One reader for vertices, normals and tangents, which differ only in element name, in the
    // KSubMesh allocator passed as a member pointer and in whether they are normalized. A section
    // without elements allocates nothing, which is how readSubMeshs can tell that tangents are
    // missing.
    void readVectors(const pugi::xml_node& node, const char* element, KVector3* (KSubMesh::*alloc)(unsigned int),
                     KSubMesh* subMesh, bool normalize)
    {
        unsigned int count = xmlSectionCount(node, element);
        if (count == 0)
            return;
        KVector3* v = (subMesh->*alloc)(count);
        if (!v)
            return;
        unsigned int i = 0;
        for (pugi::xml_node e = node.child(element); e && i < count; e = e.next_sibling(element), i++)
        {
            xmlReadFloat(e, "x", &v[i].x);
            xmlReadFloat(e, "y", &v[i].y);
            xmlReadFloat(e, "z", &v[i].z);
            // Only after all three components are in. The file's rounded decimals are rarely of
            // exact unit length.
            if (normalize)
                v[i].normalize();
        }
    }

    // Texture coordinates of all map channels lie in one array, one block of as many entries as
    // there are vertices per channel. Each channel's offset is the start of its block, so the
    // vertices must have been read before.
    void readTexCoords(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        unsigned int count = xmlSectionCount(node, "texCoord");
        if (count == 0)
            return;
        KVector2* t = subMesh->allocTexCoords(count);
        if (!t)
            return;
        unsigned int vertices = subMesh->getVerticesSize();
        // The list names the channel of each block in order. With 100 vertices, "0 2" puts channel
        // 0 at offset 0 and channel 2 at offset 100. At most 255 characters of the list are used.
        if (pugi::xml_attribute channels = node.attribute("mapChannels"))
        {
            std::string list(channels.value(), strnlen(channels.value(), 255));
            unsigned int position = 0;
            size_t c = 0;
            while (c < list.size())
            {
                while (c < list.size() && (list[c] == ' ' || list[c] == '\t'))
                    c++;
                if (c >= list.size())
                    break;
                int channel;
                if (xmlParseInt(list.c_str() + c, &channel))
                    subMesh->setMapChannelOffset((unsigned int)channel, position * vertices);
                // Counts tokens, not successful parses: an unreadable token still stands for a
                // block, so the channels after it keep their offsets.
                position++;
                while (c < list.size() && list[c] != ' ' && list[c] != '\t')
                    c++;
            }
        }
        else if (vertices != 0 && vertices < count)
        {
            // Without a list the channels are numbered from 0: 300 coordinates for 100 vertices
            // give channels 0, 1 and 2 at offsets 0, 100 and 200. A single block, with no more
            // coordinates than vertices, sets no offsets. The test above also keeps a vertex count
            // of zero out of this division.
            for (unsigned int channel = 0; channel < count / vertices; channel++)
                subMesh->setMapChannelOffset(channel, channel * vertices);
        }
        unsigned int i = 0;
        for (pugi::xml_node e = node.child("texCoord"); e && i < count; e = e.next_sibling("texCoord"), i++)
        {
            xmlReadFloat(e, "x", &t[i].x);
            xmlReadFloat(e, "y", &t[i].y);
        }
    }

    void readColors(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        unsigned int count = xmlSectionCount(node, "color");
        KColor* colors = count ? subMesh->allocColors(count) : nullptr;
        if (!colors)
            return;
        unsigned int i = 0;
        for (pugi::xml_node e = node.child("color"); e && i < count; e = e.next_sibling("color"), i++)
        {
            // The file stores red, green, blue and alpha as x, y, z and w. A missing component
            // counts as 1, so an empty element is opaque white.
            float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
            xmlReadFloat(e, "x", &r);
            xmlReadFloat(e, "y", &g);
            xmlReadFloat(e, "z", &b);
            xmlReadFloat(e, "w", &a);
            colors[i].set(colorByte(r), colorByte(g), colorByte(b), colorByte(a));
        }
    }

    // Index width is chosen from the vertex count, not taken from the file. The vertices must
    // already be loaded; with none, any index element makes the load fail.
    bool readIndices(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        unsigned int count = xmlSectionCount(node, "index");
        if (count == 0)
            return true;
        unsigned int vertices = subMesh->getVerticesSize();
        // Up to 65535 vertices the largest index is 65534 and fits 16 bits; from 65536 vertices
        // on, 32-bit indices are used.
        bool wide = vertices >= 65536;
        void* indices = subMesh->allocIndices(count, wide ? K_UINT : K_USHORT);
        if (!indices)
            return true;
        unsigned int i = 0;
        for (pugi::xml_node e = node.child("index"); e && i < count; e = e.next_sibling("index"), i++)
        {
            unsigned int value = 0;
            xmlReadUInt(e, "value", &value);
            // Checked on the full value before it is narrowed: 70000 cast to 16 bits would become
            // 4464 and could pass for a valid vertex.
            if (value >= vertices)
                return fail("index outside the vertices");
            if (wide)
                ((unsigned int*)indices)[i] = value;
            else
                ((unsigned short*)indices)[i] = (unsigned short)value;
        }
        return true;
    }

    bool readSkins(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        unsigned int count = xmlSectionCount(node, "skin");
        if (count == 0)
            return true;
        KArmature* armature = m_mesh->getArmature();
        // Without an armature the count is 0, so any bone link in the skin is rejected.
        unsigned int bones = armature ? armature->getBonesNumber() : 0;
        KSkinPoint* points = subMesh->createSkinData()->allocPoints(count);
        if (!points)
            return true;
        unsigned int i = 0;
        for (pugi::xml_node e = node.child("skin"); e && i < count; e = e.next_sibling("skin"), i++)
        {
            unsigned int vertex = 0;
            xmlReadUInt(e, "vertex", &vertex);
            if (vertex >= subMesh->getVerticesSize())
                return fail("skin vertex outside the vertices");
            points[i].setVertexId(vertex);
            unsigned int links = 0;
            xmlReadUInt(e, "numBones", &links);
            if (links == 0)
                continue;
            // Takes the smaller of the declared number and the bone elements present: numBones 4
            // with two bone elements allocates 2 links, so none is left unfilled.
            unsigned int available = 0;
            for (pugi::xml_node b = e.child("bone"); b && available < links; b = b.next_sibling("bone"))
                available++;
            points[i].allocateBonesLinks(available);
            // Confirms that the links were allocated before their arrays are written; if not, the
            // point keeps its vertex and the loop moves on.
            if (points[i].getBonesNumber() != available)
                continue;
            unsigned int l = 0;
            for (pugi::xml_node b = e.child("bone"); b && l < available; b = b.next_sibling("bone"), l++)
            {
                unsigned int id = 0;
                xmlReadUInt(b, "id", &id);
                // The second test protects the 16-bit storage: id 65536 would be stored as 0 and
                // silently bind to the first bone.
                if (id >= bones || id > 0xffff)
                    return fail("skin bone outside the bones");
                points[i].getBonesIds()[l] = (unsigned short)id;
                xmlReadFloat(b, "weight", &points[i].getWeights()[l]);
            }
        }
        return true;
    }

    bool readDisplays(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        unsigned int count = xmlSectionCount(node, "display");
        if (count == 0)
            return true;
        subMesh->allocDisplays(count);
        // A display counts indices when the sub-mesh has them and plain vertices when it does not,
        // hence the need to read the indices first.
        unsigned long long limit = subMesh->getIndices() ? subMesh->getIndicesSize() : subMesh->getVerticesSize();
        unsigned int i = 0;
        for (pugi::xml_node e = node.child("display"); e && i < count; e = e.next_sibling("display"), i++)
        {
            unsigned int begin = 0, size = 0;
            xmlReadUInt(e, "begin", &begin);
            xmlReadUInt(e, "size", &size);
            // The sum is made in 64 bits. In 32 bits, begin 4294967295 plus size 2 would wrap to 1
            // and pass the check.
            if ((unsigned long long)begin + size > limit)
                return fail("display outside the indices");
            KDisplay* display = subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, begin, size);
            if (!display)
                break;
            int material = -1;
            // A missing or negative material leaves the display without an assignment from here;
            // materials were read earlier, so the lookup finds them.
            if (xmlReadInt(e, "material", &material) && material >= 0)
                display->setMaterial(m_mesh->getMaterial((unsigned int)material));
            int cull = 0;
            xmlReadInt(e, "cullFace", &cull);
            // Same numbers as cullToFile: 1 is front, 2 is none, and anything else, including a
            // missing attribute, is back.
            display->setCullMode(cull == 1 ? K_CULL_FRONT : (cull == 2 ? K_CULL_NONE : K_CULL_BACK));
        }
        return true;
    }

    // Vertices go first because the later readers ask for the vertex count. The && chain keeps
    // indices ahead of displays and stops at the first failure.
    bool readSubMesh(const pugi::xml_node& node, KSubMesh* subMesh)
    {
        readBox(node.child("BoundingBox"), subMesh->getBoundingBox());
        readVectors(node.child("Vertices"), "vertex", &KSubMesh::allocVertices, subMesh, false);
        readVectors(node.child("Normals"), "normal", &KSubMesh::allocNormals, subMesh, true);
        readVectors(node.child("Tangents"), "tangent", &KSubMesh::allocTangents, subMesh, true);
        readTexCoords(node.child("TexCoords"), subMesh);
        readColors(node.child("Colors"), subMesh);
        return readIndices(node.child("Indices"), subMesh) && readSkins(node.child("Skins"), subMesh) &&
               readDisplays(node.child("Displays"), subMesh);
    }

    // Borrowed from the caller of xmlMeshLoad, which also clears it after a failure.
    KMesh* m_mesh;
    std::string m_directory;
    // Taken once at construction and possibly null, so each use tests it first.
    KLevel* m_level;
    // Set only by fail(), and only to string literals.
    const char* m_error = "";
};

} // namespace

// True when the file can be opened and its first byte other than white space (and a UTF-8 byte
// order mark) is '<': what an XML mesh file starts with. The other loaders of the mesh chain
// (binary meshes, imported formats, packaged files) get the rest without a word from here.
static bool looksLikeXml(const char* path)
{
    // Binary mode, so that the byte order mark and line ends arrive as they are stored.
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    unsigned char start[256];
    size_t size = fread(start, 1, sizeof(start), file);
    fclose(file);
    // The size test comes first, so a file of one or two bytes never has uninitialised parts of
    // the buffer compared.
    size_t i = size >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF ? 3 : 0;
    while (i < size && (start[i] == ' ' || start[i] == '\t' || start[i] == '\r' || start[i] == '\n'))
        i++;
    // An empty (or all blank) file is a broken XML file rather than another format.
    return i == size || start[i] == '<';
}

// Each test before the call to clear() leaves the caller's mesh as it was; after it the old
// contents are gone whatever the outcome. Null arguments and files of another format return
// without a log entry.
bool xmlMeshLoad(const char* path, KMesh* mesh)
{
    if (!path || !mesh)
        return false;
    if (!looksLikeXml(path))
        return false;
    detail(std::string("xmlMeshLoad ") + path);
    const std::string quoted = std::string("\"") + path + "\"";
    pugi::xml_document document;
    std::string error;
    if (!xmlParseFile(&document, path, &error))
    {
        warn(("could not parse " + quoted + ": " + error).c_str());
        return false;
    }
    pugi::xml_node root = document.document_element();
    if (!root)
    {
        warn(("Cannot find any root node in " + quoted).c_str());
        return false;
    }
    if (strcmp(root.name(), "Korvane") != 0)
    {
        warn(("Cannot find Korvane root node in " + quoted).c_str());
        return false;
    }
    pugi::xml_node meshNode = root.child("Mesh");
    if (!meshNode)
    {
        warn(("Cannot find a Mesh node in " + quoted).c_str());
        return false;
    }

    // Delayed until the Mesh element is known to exist. The reader then adds to an empty mesh, so
    // the indices in the file match positions in the mesh.
    mesh->clear();
    MeshReader reader(mesh, getRepertory(std::string(path)));
    if (!reader.read(meshNode, path))
    {
        warn((std::string("invalid mesh file ") + path + " : " + reader.getError()).c_str());
        // Drops what was filled in before the failed check, so that no half-read sub-mesh can be
        // drawn.
        mesh->clear();
        return false;
    }
    detail("xmlMeshLoad success: " + std::to_string(mesh->getSubMeshsNumber()) + " submeshs found");
    return true;
}

// The loader chain passes its target untyped. The pointer must have been a KMesh* when it was
// turned into void*, since the cast checks nothing.
bool xmlMeshLoadEntry(const char* filename, void* mesh)
{
    return xmlMeshLoad(filename, (KMesh*)mesh);
}
