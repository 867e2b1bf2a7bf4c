// xmlMeshSave: writes an XML mesh file through KSafeFile.
#include "KMeshFile.h"
#include "KXmlPrint.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnimRef.h"
#include "KDisplay.h"
#include "KFXRef.h"
#include "KFile.h"
#include "KFileTools.h"
#include "KLog.h"
#include "KMaterial.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KSafeFile.h"
#include "KShaderRef.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTexturesAnimRef.h"
#include "KTools.h"
#include "KXmlBuffer.h"

#include <string>

namespace {

// Walks a KMesh and prints it as indented XML. xmlMeshSave opens the target, wraps it in a
// KXmlBuffer and lets MeshWriter emit the sections; the write calls report nothing, so success is
// decided once, by the flush and commit at the end. Links between objects become positions: a pass
// stores its texture's index, a display its material's index, a bone its parent's index. Element
// names, attribute names and mode numbers must stay in step with MeshReader, which finds sections
// by name and items by order.
const char* const LOG_FILE = "common/kfilemanager/kmeshsave";

// Modes without a number of their own are written as 0, which the loader takes as "keep the
// material's default". A new mode needs a number here and a matching branch in readMaterials.
int blendToFile(K_BLEND_MODES mode)
{
    switch (mode)
    {
    case K_BLEND_ALPHA: return 2;
    case K_BLEND_ADD: return 3;
    case K_BLEND_MULTIPLY: return 4;
    default: return 0;
    }
}

// Back-face culling is the default on both sides: it is written as 0, and the loader turns any
// number but 1 and 2 back into it.
int cullToFile(K_CULL_MODES mode)
{
    switch (mode)
    {
    case K_CULL_NONE: return 2;
    case K_CULL_FRONT: return 1;
    default: return 0;
    }
}

// The names are compared exactly by combineFromName, where unknown text means modulate, the same
// default as here.
const char* combineName(K_TEX_COMBINE_MODES mode)
{
    switch (mode)
    {
    case K_TEX_COMBINE_REPLACE: return "replace";
    case K_TEX_COMBINE_ALPHA: return "alpha";
    case K_TEX_COMBINE_ADD: return "add";
    case K_TEX_COMBINE_SUB: return "sub";
    case K_TEX_COMBINE_DOT: return "dot";
    default: return "modulate";
    }
}

// Prints one mesh into a buffer it does not own. The private helpers each write one complete
// element or one opening tag; whoever opens a tag must also close it, at the same indentation.
class MeshWriter
{
public:
    MeshWriter(KXmlBuffer* out, const std::string& directory) : f(out), m_directory(directory) {}

    void write(KMesh* mesh)
    {
        // The version attribute is passed as part of the element text, so the closing call further
        // down must give the bare name.
        xmlOpenElement(f, "Korvane version=\"3.0\"", 0, "\n\n");
        xmlOpenElement(f, "Mesh", 0, "\n\n");
        // Order among the sections is free for the loader, which looks each one up by name.
        writeAnimation(mesh);
        writeTextures(mesh);
        writeMaterials(mesh);
        writeBones(mesh);
        writeBox(mesh->getBoundingBox(), 0);
        xmlWriteText(f, "\n");
        writeSubMeshs(mesh);
        xmlCloseElement(f, "Mesh", 0, "\n\n");
        xmlCloseElement(f, "Korvane", 0, nullptr);
    }

private:
    void space() { xmlWriteText(f, " "); }

    // Writes an element whose only content is a file name, passed along with the mesh's directory
    // so that it can be stored relative to it.
    void fileElement(const char* element, const char* path, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteFilename(f, "file", path, m_directory.c_str(), nullptr);
        xmlEndEmptyElement(f, "\n");
    }

    void writeAnimation(KMesh* mesh)
    {
        KArmatureAnimRef* armature = mesh->getArmatureAnimRef();
        KTexturesAnimRef* textures = mesh->getTexturesAnimRef();
        KMaterialsAnimRef* materials = mesh->getMaterialsAnimRef();
        // Without any animation reference the whole section is left out, ranges included; the
        // loader then looks for a side .anim file instead.
        if (!armature && !textures && !materials)
            return;
        xmlOpenElement(f, "Animation", 0, "\n");
        if (armature)
            fileElement("ArmatureAnim", armature->getFilename(), 1);
        if (textures)
            fileElement("TextureAnim", textures->getFilename(), 1);
        if (materials)
            fileElement("MaterialAnim", materials->getFilename(), 1);
        unsigned int count = mesh->getAnimsRangesNumber();
        // The ranges sit inside Animation, where readAnimation expects them.
        if (count > 0)
        {
            xmlOpenAttributes(f, "Anims", 1);
            xmlWriteInt(f, "num", (int)count, nullptr);
            xmlEndStartTag(f, "\n");
            for (unsigned int i = 0; i < count; i++)
            {
                const KAnimRange* range = mesh->getAnimRange(i);
                xmlOpenAttributes(f, "anim", 2);
                // Here, as for textures, materials, bones and sub-meshes, the id only helps a
                // human reader: the loader numbers items by their order, so they must be written
                // in array order.
                xmlWriteInt(f, "id", (int)i, " ");
                xmlWriteInt(f, "start", range->start, " ");
                xmlWriteInt(f, "end", range->end, " ");
                xmlWriteInt(f, "loops", range->loops, nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            xmlCloseElement(f, "Anims", 1, "\n");
        }
        xmlCloseElement(f, "Animation", 0, "\n\n");
    }

    // The last argument of each attribute call is the separator that follows it, so the final
    // attribute passes null.
    void xy(const char* element, const char* nx, float x, const char* ny, float y, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteFloat(f, nx, x, " ");
        xmlWriteFloat(f, ny, y, nullptr);
        xmlEndEmptyElement(f, "\n");
    }

    // Takes the attribute names as a parameter because vectors use x, y, z and colours r, g, b;
    // names must hold three entries.
    void xyz(const char* element, const char* const names[3], const KVector3& v, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteFloat(f, names[0], v.x, " ");
        xmlWriteFloat(f, names[1], v.y, " ");
        xmlWriteFloat(f, names[2], v.z, nullptr);
        xmlEndEmptyElement(f, "\n");
    }

    void value(const char* element, float v, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteFloat(f, "value", v, nullptr);
        xmlEndEmptyElement(f, "\n");
    }

    // Leaves the element open. The count has to equal the number of children the caller writes
    // next, so loops must write an item for each index and skip none.
    void openCounted(const char* element, unsigned int count, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteInt(f, "num", (int)count, nullptr);
        xmlEndStartTag(f, "\n");
    }

    // Like openCounted, the caller writes the children and the closing tag.
    void openWithId(const char* element, unsigned int id, unsigned int tabs)
    {
        xmlOpenAttributes(f, element, tabs);
        xmlWriteInt(f, "id", (int)id, nullptr);
        xmlEndStartTag(f, "\n");
    }

    void writeTextures(KMesh* mesh)
    {
        unsigned int count = mesh->getTexturesNumber();
        if (count == 0)
            return;
        openCounted("Textures", count, 0);
        for (unsigned int i = 0; i < count; i++)
        {
            KTexture* texture = mesh->getTexture(i);
            openWithId("Texture", i, 1);
            // A texture without a reference gets no image element. The loader answers that with an
            // empty texture in the same place, so the indices used by the passes stay right.
            if (KTextureRef* ref = texture->getTextureRef())
            {
                xmlOpenAttributes(f, "image", 2);
                xmlWriteFilename(f, "filename", ref->getFilename(), m_directory.c_str(), " ");
                xmlWriteInt(f, "mipmap", ref->isMipmapEnabled() ? 1 : 0, nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            xmlOpenAttributes(f, "mapMode", 2);
            // The file holds the mode one higher than the enum value: 0 is written as 1.
            xmlWriteInt(f, "value", texture->getGenMode() + 1, nullptr);
            xmlEndEmptyElement(f, "\n");
            xmlOpenAttributes(f, "tile", 2);
            // Only two words exist in the file, so any wrap mode other than clamp is written as
            // repeat.
            xmlWriteString(f, "u", texture->getUWrapMode() == K_WRAP_CLAMP ? "clamp" : "repeat", " ");
            xmlWriteString(f, "v", texture->getVWrapMode() == K_WRAP_CLAMP ? "clamp" : "repeat", nullptr);
            xmlEndEmptyElement(f, "\n");
            xy("translate", "x", texture->getTexTranslate().x, "y", texture->getTexTranslate().y, 2);
            xy("scale", "x", texture->getTexScale().x, "y", texture->getTexScale().y, 2);
            xmlOpenAttributes(f, "rotate", 2);
            xmlWriteFloat(f, "angle", texture->getTexRotate(), nullptr);
            xmlEndEmptyElement(f, "\n");
            xmlCloseElement(f, "Texture", 1, "\n");
        }
        xmlCloseElement(f, "Textures", 0, "\n\n");
    }

    // A material without an effect writes neither element, and the loader then leaves the effect
    // unset. With an effect both elements are written, a missing shader with an empty name,
    // because the loader wants the pair.
    void writeShaders(KFXRef* fx, const char* vertex, const char* fragment)
    {
        if (!fx)
            return;
        KShaderRef* vs = fx->getVertexShaderRef();
        KShaderRef* fs = fx->getFragmentShaderRef();
        fileElement(vertex, vs ? vs->getFilename() : "", 2);
        fileElement(fragment, fs ? fs->getFilename() : "", 2);
    }

    // Each material is self-contained except for its texture passes, which refer to the Textures
    // section by index.
    void writeMaterials(KMesh* mesh)
    {
        static const char* const RGB[3] = {"r", "g", "b"};
        unsigned int count = mesh->getMaterialsNumber();
        if (count == 0)
            return;
        openCounted("Materials", count, 0);
        for (unsigned int i = 0; i < count; i++)
        {
            KMaterial* material = mesh->getMaterial(i);
            xmlOpenAttributes(f, "Material", 1);
            xmlWriteInt(f, "id", (int)i, " ");
            xmlWriteInt(f, "type", material->getType(), nullptr);
            xmlEndStartTag(f, "\n");
            xmlOpenAttributes(f, "blend", 2);
            xmlWriteInt(f, "type", blendToFile(material->getBlendMode()), nullptr);
            xmlEndEmptyElement(f, "\n");
            value("opacity", material->getOpacity(), 2);
            value("shininess", material->getShininess(), 2);
            value("customValue", material->getCustomValue(), 2);
            xyz("diffuseColor", RGB, material->getDiffuse(), 2);
            xyz("specularColor", RGB, material->getSpecular(), 2);
            xyz("emitColor", RGB, material->getEmit(), 2);
            xyz("customColor", RGB, material->getCustomColor(), 2);
            // The two effects differ only in their element names, which are the ones readMaterials
            // passes to readFX.
            writeShaders(material->getFX(), "vertexShader", "fragmentShader");
            writeShaders(material->getZFX(), "ZVertexShader", "ZFragmentShader");
            unsigned int passes = material->getTexturesPassNumber();
            if (passes > 0)
            {
                openCounted("TexturesPass", passes, 2);
                for (unsigned int p = 0; p < passes; p++)
                {
                    KTexturePass* pass = material->getTexturePass(p);
                    xmlOpenAttributes(f, "texturePass", 3);
                    xmlWriteInt(f, "id", (int)p, nullptr);
                    // A pass without a texture is written with its id alone. The loader sees no
                    // texture attribute, keeps its -1 and adds an empty pass, so the number of
                    // passes survives.
                    if (KTexture* texture = pass->getTexture())
                    {
                        // The id above was written without a separator, since it may be the last
                        // attribute; the space is needed only when more follow.
                        space();
                        // The pointer becomes a position in the mesh's texture list, which is what
                        // the loader passes to getTexture.
                        xmlWriteInt(f, "texture", mesh->getTextureIndex(texture), " ");
                        xmlWriteString(f, "mode", combineName(pass->getCombineMode()), " ");
                        xmlWriteInt(f, "mapChannel", (int)pass->getMapChannel(), nullptr);
                    }
                    xmlEndEmptyElement(f, "\n");
                }
                xmlCloseElement(f, "TexturesPass", 2, "\n");
            }
            xmlCloseElement(f, "Material", 1, "\n");
        }
        xmlCloseElement(f, "Materials", 0, "\n\n");
    }

    // An armature with no bones is treated like no armature: nothing is written, and the loader
    // creates none.
    void writeBones(KMesh* mesh)
    {
        static const char* const XYZ[3] = {"x", "y", "z"};
        KArmature* armature = mesh->getArmature();
        unsigned int count = armature ? armature->getBonesNumber() : 0;
        if (count == 0)
            return;
        openCounted("Bones", count, 0);
        for (unsigned int i = 0; i < count; i++)
        {
            KOBone* bone = armature->getBone(i);
            xmlOpenAttributes(f, "Bone", 1);
            xmlWriteInt(f, "id", (int)i, " ");
            xmlWriteString(f, "name", bone->getName(), nullptr);
            xmlEndStartTag(f, "\n");
            // By position in the array: two bones may share a name.
            unsigned int parentId;
            KObject3d* parent = bone->getParent();
            // The type test must come before the cast, since a bone may hang under an object that
            // is not a bone. A parent that is no bone, or no bone of this armature, is left out
            // and the bone is read back without a parent. parentId is used only when getBoneId has
            // succeeded.
            if (parent && parent->getType() == K_OBJECT3D_BONE &&
                armature->getBoneId(static_cast<KOBone*>(parent), &parentId))
            {
                xmlOpenAttributes(f, "parent", 2);
                xmlWriteInt(f, "id", (int)parentId, nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            // The rotation is stored as Euler angles, the form the loader hands back to
            // setEulerRotation.
            xyz("position", XYZ, bone->getPosition(), 2);
            xyz("rotation", XYZ, bone->getEulerRotation(), 2);
            xyz("scale", XYZ, bone->getScale(), 2);
            xmlCloseElement(f, "Bone", 1, "\n");
        }
        xmlCloseElement(f, "Bones", 0, "\n\n");
    }

    // Used for the whole mesh, without indentation, and for each sub-mesh. Both are called
    // BoundingBox and are told apart by the element that holds them.
    void writeBox(const KBox3d* box, unsigned int tabs)
    {
        xmlOpenAttributes(f, "BoundingBox", tabs);
        xmlWriteFloat(f, "minx", box->min.x, " ");
        xmlWriteFloat(f, "miny", box->min.y, " ");
        xmlWriteFloat(f, "minz", box->min.z, " ");
        xmlWriteFloat(f, "maxx", box->max.x, " ");
        xmlWriteFloat(f, "maxy", box->max.y, " ");
        xmlWriteFloat(f, "maxz", box->max.z, nullptr);
        xmlEndEmptyElement(f, "\n");
    }

    // An absent or empty array writes no section at all, so the loader allocates nothing for it.
    void writeVectors(const char* section, const char* element, const KVector3* v, unsigned int count)
    {
        static const char* const XYZ[3] = {"x", "y", "z"};
        if (!v || count == 0)
            return;
        openCounted(section, count, 2);
        for (unsigned int i = 0; i < count; i++)
            xyz(element, XYZ, v[i], 3);
        xmlCloseElement(f, section, 2, "\n");
    }

    // Each array gets its own section and is skipped when empty. Tangents are not written, so a
    // saved sub-mesh gets fresh ones from generateTangents when it is loaded.
    void writeSubMesh(KMesh* mesh, KSubMesh* subMesh, unsigned int id)
    {
        openWithId("SubMesh", id, 1);
        writeBox(subMesh->getBoundingBox(), 2);
        writeVectors("Vertices", "vertex", subMesh->getVertices(), subMesh->getVerticesSize());
        writeVectors("Normals", "normal", subMesh->getNormals(), subMesh->getNormalsSize());

        if (subMesh->getTexCoords() && subMesh->getTexCoordsSize() > 0)
        {
            unsigned int count = subMesh->getTexCoordsSize();
            std::string channels;
            // Only the channel numbers are listed, not their offsets. The loader rebuilds these as
            // position in the list times vertex count, so the blocks in the array must follow the
            // order of this list: with 100 vertices, channel 0 at 0 and channel 1 at 100 give "0
            // 1".
            for (const auto& entry : subMesh->getMapChannelsOffset())
            {
                if (!channels.empty())
                    channels.push_back(' ');
                channels.append(std::to_string(entry.first));
            }
            xmlOpenAttributes(f, "TexCoords", 2);
            xmlWriteInt(f, "num", (int)count, " ");
            // Written even when the list is empty. The loader then assigns no offsets and does not
            // fall back to numbering the blocks itself.
            xmlWriteString(f, "mapChannels", channels.c_str(), nullptr);
            xmlEndStartTag(f, "\n");
            const KVector2* t = subMesh->getTexCoords();
            for (unsigned int i = 0; i < count; i++)
                xy("texCoord", "x", t[i].x, "y", t[i].y, 3);
            xmlCloseElement(f, "TexCoords", 2, "\n");
        }

        if (subMesh->getColors() && subMesh->getColorsSize() > 0)
        {
            unsigned int count = subMesh->getColorsSize();
            openCounted("Colors", count, 2);
            const KColor* c = subMesh->getColors();
            for (unsigned int i = 0; i < count; i++)
            {
                xmlOpenAttributes(f, "color", 3);
                // Floating-point division by 255.0f brings the byte into 0..1; an integer division
                // would give 0 for all values below 255.
                xmlWriteFloat(f, "x", c[i].r / 255.0f, " ");
                xmlWriteFloat(f, "y", c[i].g / 255.0f, " ");
                xmlWriteFloat(f, "z", c[i].b / 255.0f, " ");
                xmlWriteFloat(f, "w", c[i].a / 255.0f, nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            xmlCloseElement(f, "Colors", 2, "\n");
        }

        if (subMesh->getIndices() && subMesh->getIndicesSize() > 0)
        {
            unsigned int count = subMesh->getIndicesSize();
            openCounted("Indices", count, 2);
            // The array is untyped and its element size depends on this flag. Both pointers below
            // address the same memory, and only the one that matches may be read. The width itself
            // is not saved, as the loader picks it from the vertex count.
            bool wide = subMesh->getIndicesType() == K_UINT;
            const unsigned short* shorts = (const unsigned short*)subMesh->getIndices();
            const unsigned int* ints = (const unsigned int*)subMesh->getIndices();
            for (unsigned int i = 0; i < count; i++)
            {
                xmlOpenAttributes(f, "index", 3);
                xmlWriteInt(f, "value", wide ? (int)ints[i] : (int)shorts[i], nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            xmlCloseElement(f, "Indices", 2, "\n");
        }

        // One skin element per point: the vertex it moves, then its bones. The bone ids are
        // positions in the armature, so they stay valid only because writeBones keeps the array
        // order.
        KSkinData* skin = subMesh->getSkinData();
        if (skin && skin->getPointsNumber() > 0)
        {
            unsigned int count = skin->getPointsNumber();
            openCounted("Skins", count, 2);
            for (unsigned int i = 0; i < count; i++)
            {
                const KSkinPoint* point = skin->getPoint(i);
                unsigned int links = point->getBonesNumber();
                xmlOpenAttributes(f, "skin", 3);
                xmlWriteInt(f, "vertex", (int)point->getVertexId(), " ");
                // Equals the number of bone children written below, so the loader, which takes the
                // smaller of the two, reads them all.
                xmlWriteInt(f, "numBones", (int)links, nullptr);
                xmlEndStartTag(f, "\n");
                for (unsigned int b = 0; b < links; b++)
                {
                    xmlOpenAttributes(f, "bone", 4);
                    xmlWriteInt(f, "id", point->getBonesIds()[b], " ");
                    xmlWriteFloat(f, "weight", point->getWeights()[b], nullptr);
                    xmlEndEmptyElement(f, "\n");
                }
                xmlCloseElement(f, "skin", 3, "\n");
            }
            xmlCloseElement(f, "Skins", 2, "\n");
        }

        unsigned int displays = subMesh->getDisplaysNumber();
        if (displays > 0)
        {
            openCounted("Displays", displays, 2);
            for (unsigned int i = 0; i < displays; i++)
            {
                KDisplay* display = subMesh->getDisplay(i);
                xmlOpenAttributes(f, "display", 3);
                // Fixed text: the loader does not read it and creates triangle displays in any
                // case.
                xmlWriteString(f, "primType", "triangles", " ");
                xmlWriteInt(f, "begin", (int)display->getBegin(), " ");
                xmlWriteInt(f, "size", (int)display->getSize(), " ");
                // A position in the mesh's material list; the loader assigns no material for a
                // negative number.
                xmlWriteInt(f, "material", mesh->getMaterialIndex(display->getMaterial()), " ");
                xmlWriteInt(f, "cullFace", cullToFile(display->getCullMode()), nullptr);
                xmlEndEmptyElement(f, "\n");
            }
            xmlCloseElement(f, "Displays", 2, "\n");
        }
        xmlCloseElement(f, "SubMesh", 1, "\n");
    }

    // Sub-meshes come last in the file, and without any the section is omitted, which the loader
    // accepts as a valid mesh.
    void writeSubMeshs(KMesh* mesh)
    {
        unsigned int count = mesh->getSubMeshsNumber();
        if (count == 0)
            return;
        openCounted("SubMeshs", count, 0);
        for (unsigned int i = 0; i < count; i++)
            writeSubMesh(mesh, mesh->getSubMesh(i), i);
        xmlCloseElement(f, "SubMeshs", 0, "\n\n");
    }

    // Borrowed from xmlMeshSave, where it is declared before the writer and so outlives it.
    KXmlBuffer* f;
    // Directory of the target file. Saving the same mesh elsewhere gives different relative names.
    std::string m_directory;
};

} // namespace

// The text goes to a temporary file that replaces the target only on commit, so a reader of path
// finds either the old file or the complete new one.
bool xmlMeshSave(const char* path, KMesh* mesh)
{
    if (!path || !mesh)
        return false;
    KSafeFile safe;
    if (!safe.open(path, "wt"))
    {
        KLOG(K_LOG_ERROR, "xmlMeshSave", LOG_FILE, "can't create file : %s", path);
        return false;
    }
    // Text may still sit in this buffer when the writer is done. The flush therefore has to come
    // before the commit, and because || stops at the first failure, a failed flush never reaches
    // the commit.
    KXmlBuffer out(safe.getFile());
    MeshWriter writer(&out, getRepertory(std::string(path)));
    writer.write(mesh);
    // A failed write leaves the temporary file to the KSafeFile destructor, which removes it.
    if (!out.flush() || !safe.commit())
    {
        KLOG(K_LOG_ERROR, "xmlMeshSave", LOG_FILE, "can't write file : %s", path);
        return false;
    }
    return true;
}
