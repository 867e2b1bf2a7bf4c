/*
 * Checks the XML mesh reader and writer by pushing meshes through real files. Some tests build a
 * KMesh in memory, save it, then compare the text or load it back; others write hand-made XML and
 * look at what the loader makes of it or refuses. The fixture first puts images, shaders and
 * animation files in a scratch directory, because meshes refer to them by path. Its load() helper
 * creates a mesh, reads a file into it and leaves the outcome in m_loaded, which a test has to
 * check before it trusts the returned mesh.
 */
#include "FileTestSupport.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KDisplay.h"
#include "KFXRef.h"
#include "KKey.h"
#include "KMaterial.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KObject3dAnim.h"
#include "KShaderRef.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTexturesAnimRef.h"

#include <memory>

namespace {

// Lets a unique_ptr own a KMesh, which is released through destroy() and not with delete. The
// pointer's destructor skips the call when it holds null.
struct MeshDeleter
{
    void operator()(KMesh* mesh) const { mesh->destroy(); }
};
using MeshPtr = std::unique_ptr<KMesh, MeshDeleter>;
// The mesh is released when the returned pointer leaves scope, which also covers an ASSERT that
// returns from the test early.
MeshPtr newMesh() { return MeshPtr(KMesh::getNew()); }

// Expected output for the mesh made by buildSmallMesh, compared as one string, so tabs, blank
// lines, the six decimals and the missing newline after the last tag all count. File names are
// relative to the mesh's own directory, although the builder loads them with the directory in
// front. The second texturePass carries nothing but its id because it has no texture. A change to
// the writer's layout or to a default value in the mesh classes has to be repeated here.
const char* const SMALL_MESH =
    "<Korvane version=\"3.0\">\n\n"
    "<Mesh>\n\n"
    "<Animation>\n"
    "\t<ArmatureAnim file=\"small.kaa\" />\n"
    "\t<Anims num=\"1\">\n"
    "\t\t<anim id=\"0\" start=\"0\" end=\"10\" loops=\"-1\" />\n"
    "\t</Anims>\n"
    "</Animation>\n\n"
    "<Textures num=\"1\">\n"
    "\t<Texture id=\"0\">\n"
    "\t\t<image filename=\"maps/stone.png\" mipmap=\"1\" />\n"
    "\t\t<mapMode value=\"1\" />\n"
    "\t\t<tile u=\"repeat\" v=\"clamp\" />\n"
    "\t\t<translate x=\"0.000000\" y=\"0.000000\" />\n"
    "\t\t<scale x=\"1.000000\" y=\"1.000000\" />\n"
    "\t\t<rotate angle=\"0.000000\" />\n"
    "\t</Texture>\n"
    "</Textures>\n\n"
    "<Materials num=\"1\">\n"
    "\t<Material id=\"0\" type=\"0\">\n"
    "\t\t<blend type=\"2\" />\n"
    "\t\t<opacity value=\"0.500000\" />\n"
    "\t\t<shininess value=\"0.000000\" />\n"
    "\t\t<customValue value=\"0.000000\" />\n"
    "\t\t<diffuseColor r=\"1.000000\" g=\"1.000000\" b=\"1.000000\" />\n"
    "\t\t<specularColor r=\"0.000000\" g=\"0.000000\" b=\"0.000000\" />\n"
    "\t\t<emitColor r=\"0.000000\" g=\"0.000000\" b=\"0.000000\" />\n"
    "\t\t<customColor r=\"0.000000\" g=\"0.000000\" b=\"0.000000\" />\n"
    "\t\t<TexturesPass num=\"2\">\n"
    "\t\t\t<texturePass id=\"0\" texture=\"0\" mode=\"modulate\" mapChannel=\"0\" />\n"
    "\t\t\t<texturePass id=\"1\" />\n"
    "\t\t</TexturesPass>\n"
    "\t</Material>\n"
    "</Materials>\n\n"
    "<Bones num=\"1\">\n"
    "\t<Bone id=\"0\" name=\"root\">\n"
    "\t\t<position x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" />\n"
    "\t\t<rotation x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
    "\t\t<scale x=\"1.000000\" y=\"1.000000\" z=\"1.000000\" />\n"
    "\t</Bone>\n"
    "</Bones>\n\n"
    "<BoundingBox minx=\"0.000000\" miny=\"0.000000\" minz=\"0.000000\" maxx=\"1.000000\" maxy=\"1.000000\" maxz=\"0.000000\" />\n\n"
    "<SubMeshs num=\"1\">\n"
    "\t<SubMesh id=\"0\">\n"
    "\t\t<BoundingBox minx=\"0.000000\" miny=\"0.000000\" minz=\"0.000000\" maxx=\"1.000000\" maxy=\"1.000000\" maxz=\"0.000000\" />\n"
    "\t\t<Vertices num=\"3\">\n"
    "\t\t\t<vertex x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
    "\t\t\t<vertex x=\"1.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
    "\t\t\t<vertex x=\"0.000000\" y=\"1.000000\" z=\"0.000000\" />\n"
    "\t\t</Vertices>\n"
    "\t\t<Normals num=\"3\">\n"
    "\t\t\t<normal x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" />\n"
    "\t\t\t<normal x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" />\n"
    "\t\t\t<normal x=\"0.000000\" y=\"0.000000\" z=\"1.000000\" />\n"
    "\t\t</Normals>\n"
    "\t\t<TexCoords num=\"3\" mapChannels=\"0\">\n"
    "\t\t\t<texCoord x=\"0.000000\" y=\"0.000000\" />\n"
    "\t\t\t<texCoord x=\"1.000000\" y=\"0.000000\" />\n"
    "\t\t\t<texCoord x=\"0.000000\" y=\"1.000000\" />\n"
    "\t\t</TexCoords>\n"
    "\t\t<Colors num=\"1\">\n"
    "\t\t\t<color x=\"0.000000\" y=\"0.501961\" z=\"1.000000\" w=\"1.000000\" />\n"
    "\t\t</Colors>\n"
    "\t\t<Indices num=\"3\">\n"
    "\t\t\t<index value=\"0\" />\n"
    "\t\t\t<index value=\"1\" />\n"
    "\t\t\t<index value=\"2\" />\n"
    "\t\t</Indices>\n"
    "\t\t<Skins num=\"1\">\n"
    "\t\t\t<skin vertex=\"2\" numBones=\"1\">\n"
    "\t\t\t\t<bone id=\"0\" weight=\"1.000000\" />\n"
    "\t\t\t</skin>\n"
    "\t\t</Skins>\n"
    "\t\t<Displays num=\"1\">\n"
    "\t\t\t<display primType=\"triangles\" begin=\"0\" size=\"3\" material=\"0\" cullFace=\"2\" />\n"
    "\t\t</Displays>\n"
    "\t</SubMesh>\n"
    "</SubMeshs>\n\n"
    "</Mesh>\n\n"
    "</Korvane>";

// A mesh file with one sub-mesh holding the given sections.
std::string subMeshFile(const std::string& sections, const std::string& before = "")
{
    // The text in before lands ahead of the sub-meshes, which is where callers put the Bones
    // section that skins refer to. The root has no version attribute, and the loader accepts that.
    return "<Korvane><Mesh>" + before + "<SubMeshs num=\"1\"><SubMesh>" + sections +
           "</SubMesh></SubMeshs></Mesh></Korvane>";
}

// Vertex i sits at (i, 1, 0), so vertices(3) gives (0,1,0), (1,1,0) and (2,1,0). The positions are
// distinct but lie on one line; the tangent test works out its edges from these coordinates.
std::string vertices(unsigned int count)
{
    std::string text = "<Vertices num=\"" + std::to_string(count) + "\">";
    for (unsigned int i = 0; i < count; i++)
        text += "<vertex x=\"" + std::to_string(i) + "\" y=\"1\" z=\"0\" />";
    return text + "</Vertices>";
}

// Fixture shared by the tests below. What it adds to the base is a set of companion files that
// meshes can refer to, and a loading helper that records its result.
class MeshFileTest : public filetest::FileFixture
{
protected:
    // The base set-up comes first, and the maps directory must exist before images are written
    // into it. If the ASSERT fails, GoogleTest does not run the test body.
    void SetUp() override
    {
        FileFixture::SetUp();
        ASSERT_TRUE(createDirectory(path("maps").c_str()));
        write("maps/stone.png", "image 4");
        write("maps/wood.png", "image 2");
        write("a.vert", "void main() {}");
        write("a.frag", "void main() {}");
        write("z.vert", "void main() {}");
        write("z.frag", "void main() {}");
        write("anim.kta", "<Korvane><TextureAnim num=\"1\"><Texture /></TextureAnim></Korvane>");
        write("anim.kma", "<Korvane><MaterialAnim num=\"1\"><Material /></MaterialAnim></Korvane>");
        // Produces small.kaa with the library's own writer, with room for one bone animation. The
        // save is checked with EXPECT, not ASSERT, so destroy() is still reached when it fails.
        KArmatureAnim* anim = KArmatureAnim::getNew();
        anim->allocBonesAnim(1);
        EXPECT_TRUE(xmlArmatureAnimSave(path("small.kaa").c_str(), anim));
        anim->destroy();
    }

    // Returns the mesh whether or not the load worked, so that a test can also inspect what a
    // failed load leaves behind. After a failure, getters such as getArmature() may give null, so
    // check m_loaded before going deeper.
    MeshPtr load(const std::string& name)
    {
        MeshPtr mesh = newMesh();
        m_loaded = xmlMeshLoad(path(name).c_str(), mesh.get());
        return mesh;
    }

    // Result of the latest load() call, overwritten by the next one. Tests that call xmlMeshLoad
    // directly do not change it.
    bool m_loaded = false;
};

// In-memory counterpart of SMALL_MESH; the two must be edited together. It mostly sets values that
// differ from a new object's defaults, so the expected text also pins those defaults, such as a
// repeating u wrap and a scale of 1. Each list is given its capacity before items are added, and
// the texture is created before the material because the pass takes its pointer.
void buildSmallMesh(KMesh* mesh, KLevel* level, const std::string& dir)
{
    mesh->setArmatureAnimRef(level->loadArmatureAnim((dir + "/small.kaa").c_str()));
    // Start and loops keep their initial values, which the expected text shows as 0 and -1.
    KAnimRange* range = mesh->allocAnimsRanges(1);
    range->end = 10;
    mesh->allocTextures(1);
    KTexture* texture = mesh->addNewTexture(level->loadTexture((dir + "/maps/stone.png").c_str()));
    texture->setVWrapMode(K_WRAP_CLAMP);
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    material->setBlendMode(K_BLEND_ALPHA);
    material->setOpacity(0.5f);
    material->allocTexturesPass(2);
    material->addTexturePass(texture, K_TEX_COMBINE_MODULATE, 0);
    // A pass without a texture is saved with just its id, so mode and channel are not stored.
    // Modulate on channel 0 is what the reader falls back to, which is why this pass survives the
    // round trip.
    material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
    KArmature* armature = mesh->createArmature();
    armature->allocBones(1);
    KOBone* bone = armature->addNewBone();
    bone->setName("root");
    bone->setPosition(KVector3(0.0f, 0.0f, 1.0f));
    *mesh->getBoundingBox() = KBox3d(KVector3(0.0f, 0.0f, 0.0f), KVector3(1.0f, 1.0f, 0.0f));
    // The boxes are assigned by hand and not computed from the vertices, so they have to agree
    // with the positions below: x and y from 0 to 1, z flat at 0.
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    *subMesh->getBoundingBox() = *mesh->getBoundingBox();
    // v[0] is left alone, and the expected text needs it to be (0, 0, 0). The same reliance on
    // zeroed storage holds for t[0], indices[0] and the bone id of the skin link.
    KVector3* v = subMesh->allocVertices(3);
    v[1] = KVector3(1.0f, 0.0f, 0.0f);
    v[2] = KVector3(0.0f, 1.0f, 0.0f);
    KVector3* n = subMesh->allocNormals(3);
    for (int i = 0; i < 3; i++)
        n[i] = KVector3(0.0f, 0.0f, 1.0f);
    KVector2* t = subMesh->allocTexCoords(3);
    t[1] = KVector2(1.0f, 0.0f);
    t[2] = KVector2(0.0f, 1.0f);
    subMesh->setMapChannelOffset(0, 0);
    // A single colour for three vertices: the colour count is written as it is and need not match
    // the vertex count. Green 128 becomes 128 / 255 = 0.501961 in the file.
    subMesh->allocColors(1)[0] = KColor(0, 128, 255, 255);
    unsigned short* indices = (unsigned short*)subMesh->allocIndices(3, K_USHORT);
    indices[1] = 1;
    indices[2] = 2;
    KSkinPoint* point = subMesh->createSkinData()->allocPoints(1);
    point->setVertexId(2);
    point->allocateBonesLinks(1);
    point->getWeights()[0] = 1.0f;
    subMesh->allocDisplays(1);
    KDisplay* display = subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3);
    // The display holds a pointer, while the file stores the material's position in the mesh, here
    // 0.
    display->setMaterial(material);
    display->setCullMode(K_CULL_NONE);
}

// Runs both directions against fixed text: the save must give SMALL_MESH exactly, and loading that
// file must restore the same content. The full round trip below could not notice a format change
// made to reader and writer alike; this comparison does.
TEST_F(MeshFileTest, SmallMeshIsWrittenExactlyAndReadsBack)
{
    MeshPtr mesh = newMesh();
    buildSmallMesh(mesh.get(), &m_level, m_dir.path());
    ASSERT_TRUE(xmlMeshSave(path("small.mesh").c_str(), mesh.get()));
    EXPECT_EQ(read("small.mesh"), SMALL_MESH);

    MeshPtr copy = load("small.mesh");
    ASSERT_TRUE(m_loaded);
    EXPECT_TRUE(logged("xmlMeshLoad success: 1 submeshs found"));
    // These are pointer comparisons. They hold because loading the same animation or image again
    // yields the shared reference and not a second object.
    EXPECT_EQ(copy->getArmatureAnimRef(), mesh->getArmatureAnimRef());
    ASSERT_EQ(copy->getTexturesNumber(), 1u);
    EXPECT_EQ(copy->getTexture(0)->getTextureRef(), mesh->getTexture(0)->getTextureRef());
    EXPECT_EQ(copy->getTexture(0)->getVWrapMode(), K_WRAP_CLAMP);
    KMaterial* material = copy->getMaterial(0);
    EXPECT_EQ(material->getBlendMode(), K_BLEND_ALPHA);
    ASSERT_EQ(material->getTexturesPassNumber(), 2u);
    // The pass must point at the copy's own texture, found again through the index in the file,
    // and not at the texture of the mesh that was saved.
    EXPECT_EQ(material->getTexturePass(0)->getTexture(), copy->getTexture(0));
    EXPECT_EQ(material->getTexturePass(1)->getTexture(), nullptr);
    EXPECT_EQ(material->getTexturePass(1)->getCombineMode(), K_TEX_COMBINE_MODULATE);
    KSubMesh* subMesh = copy->getSubMesh(0);
    EXPECT_EQ(subMesh->getIndicesType(), K_USHORT);
    EXPECT_EQ(subMesh->getColors()[0].g, 128);
    EXPECT_EQ(subMesh->getDisplay(0)->getCullMode(), K_CULL_NONE);
    EXPECT_EQ(subMesh->getDisplay(0)->getMaterial(), material);
}

// Everything the format carries, twice written: the bytes must not change.
TEST_F(MeshFileTest, FullMeshRoundTripsByteForByte)
{
    MeshPtr mesh = newMesh();
    KMesh* m = mesh.get();
    m->setArmatureAnimRef(m_level.loadArmatureAnim(path("small.kaa").c_str()));
    m->setTexturesAnimRef(m_level.loadTexturesAnim(path("anim.kta").c_str()));
    m->setMaterialsAnimRef(m_level.loadMaterialsAnim(path("anim.kma").c_str()));
    // Without this check, a failed load would leave null on both sides and the comparison after
    // the round trip would still pass.
    ASSERT_NE(m->getTexturesAnimRef(), nullptr);
    KAnimRange* ranges = m->allocAnimsRanges(2);
    ranges[0].end = 20;
    ranges[1].start = 21;
    ranges[1].end = 40;
    ranges[1].loops = 2;

    m->allocTextures(2);
    KTexture* stone = m->addNewTexture(m_level.loadTexture(path("maps/stone.png").c_str()));
    // The false argument turns mipmaps off for this image. The flag belongs to the texture
    // reference and is checked again on the loaded copy.
    KTexture* wood = m->addNewTexture(m_level.loadTexture(path("maps/wood.png").c_str(), false));
    wood->setUWrapMode(K_WRAP_CLAMP);
    wood->setTexTranslate(KVector2(0.25f, 0.5f));
    wood->setTexScale(KVector2(2.0f, 3.0f));
    wood->setTexRotate(45.0f);

    // Two separate shader pairs, so that a mix-up of the normal effect and the z effect shows when
    // the pointers are compared after the load.
    KFXRef* fx = m_level.createFX(m_level.loadShader(path("a.vert").c_str(), 0),
                                  m_level.loadShader(path("a.frag").c_str(), 1));
    KFXRef* zfx = m_level.createFX(m_level.loadShader(path("z.vert").c_str(), 0),
                                   m_level.loadShader(path("z.frag").c_str(), 1));
    ASSERT_NE(fx, nullptr);
    m->allocMaterials(3);
    KMaterial* m0 = m->addNewMaterial();
    m0->setBlendMode(K_BLEND_ADD);
    m0->setShininess(12.0f);
    m0->setCustomValue(0.5f);
    m0->setDiffuse(KVector3(0.1f, 0.2f, 0.3f));
    m0->setSpecular(KVector3(0.4f, 0.5f, 0.6f));
    m0->setEmit(KVector3(0.7f, 0.8f, 0.9f));
    m0->setCustomColor(KVector3(1.0f, 0.5f, 0.0f));
    m0->setFX(fx);
    m0->setZFX(zfx);
    m0->allocTexturesPass(3);
    m0->addTexturePass(stone, K_TEX_COMBINE_REPLACE, 0);
    // The dot pass reads channel 1, which makes that channel the source for tangents when the file
    // is loaded.
    m0->addTexturePass(wood, K_TEX_COMBINE_DOT, 1);
    m0->addTexturePass(wood, K_TEX_COMBINE_SUB, 1);
    KMaterial* m1 = m->addNewMaterial();
    m1->setType(K_MATERIAL_STANDARD);
    m1->setBlendMode(K_BLEND_MULTIPLY);
    KMaterial* m2 = m->addNewMaterial();

    // Two rigs whose bones share names: parents must follow positions, not names.
    KArmature* armature = m->createArmature();
    // The links are 1 to 0 and 3 to 2. Looking up a parent by the name "Hips" would find bone 0
    // for bone 3 as well, while the stored position leads to bone 2. The inverse pose matrices are
    // built last, once positions, scales and links are in place.
    armature->allocBones(4);
    const char* names[4] = {"Hips", "Spine", "Hips", "Spine"};
    KOBone* bones[4];
    for (int i = 0; i < 4; i++)
    {
        bones[i] = armature->addNewBone();
        bones[i]->setName(names[i]);
        bones[i]->setPosition(KVector3((float)i, 0.0f, 1.0f));
        bones[i]->setScale(KVector3(1.0f, 2.0f, 1.0f));
    }
    bones[1]->linkTo(bones[0]);
    bones[3]->linkTo(bones[2]);
    armature->constructBonesInversePoseMatrix();

    KSubMesh* subMeshs = m->allocSubMeshs(2);
    KSubMesh* s0 = &subMeshs[0];
    KVector3* v = s0->allocVertices(4);
    KVector3* n = s0->allocNormals(4);
    // Eight coordinates are two sets for four vertices: channel 0 uses entries 0 to 3 and channel
    // 1 uses entries 4 to 7. The offsets 0 and 4 set below say where each set begins.
    KVector2* t = s0->allocTexCoords(8);
    KColor* c = s0->allocColors(4);
    for (int i = 0; i < 4; i++)
    {
        // The low bit of i gives x and the next bit gives y, so i = 0 to 3 yields the corners
        // (0,0), (1,0), (0,1) and (1,1).
        v[i] = KVector3((float)(i & 1), (float)(i >> 1), 0.5f);
        n[i] = KVector3(0.0f, 0.0f, 1.0f);
        t[i] = KVector2((float)(i & 1), (float)(i >> 1));
        t[i + 4] = KVector2(0.5f * i, 0.25f);
        // Red takes the values 1, 61, 121 and 181, so each vertex can be told apart; the check on
        // the loaded copy expects 181 for vertex 3.
        c[i] = KColor((unsigned char)(i * 60 + 1), 2, 254, (unsigned char)(100 + i));
    }
    s0->setMapChannelOffset(0, 0);
    s0->setMapChannelOffset(1, 4);
    unsigned short* indices = (unsigned short*)s0->allocIndices(6, K_USHORT);
    // Two triangles that share the edge between vertices 1 and 2. The displays split the list in
    // half: the first covers entries 0 to 2, the second starts at entry 3.
    const unsigned short list[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; i++)
        indices[i] = list[i];
    // The first point blends bones 0 and 3 with weights that add up to 1; its first id keeps its
    // initial value. The second point gets no bone links, so a skin entry with zero bones goes
    // through the file too.
    KSkinPoint* points = s0->createSkinData()->allocPoints(2);
    points[0].setVertexId(0);
    points[0].allocateBonesLinks(2);
    points[0].getBonesIds()[1] = 3;
    points[0].getWeights()[0] = 0.25f;
    points[0].getWeights()[1] = 0.75f;
    points[1].setVertexId(3);
    s0->allocDisplays(2);
    s0->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3)->setMaterial(m0);
    KDisplay* d1 = s0->addNewDisplay(K_PRIMITIVE_TRIANGLES, 3, 3);
    d1->setMaterial(m1);
    d1->setCullMode(K_CULL_FRONT);
    KSubMesh* s1 = &subMeshs[1];
    // The second sub-mesh has no index list, so its display range counts vertices directly. After
    // the load getIndices() must still be null and not an invented list.
    s1->allocVertices(3)[2] = KVector3(1.0f, 1.0f, 1.0f);
    s1->allocDisplays(1);
    s1->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3)->setMaterial(m2);
    // Called after the vertices of both sub-meshes are filled in, since the box is derived from
    // them.
    m->updateBoundingBox();

    ASSERT_TRUE(xmlMeshSave(path("full.mesh").c_str(), m));
    MeshPtr copy = load("full.mesh");
    ASSERT_TRUE(m_loaded);
    ASSERT_TRUE(xmlMeshSave(path("again.mesh").c_str(), copy.get()));
    EXPECT_EQ(read("again.mesh"), read("full.mesh"));

    // Equal bytes alone would not reveal a property the writer leaves out, as it would be absent
    // from both files. These getters compare the loaded copy with the values set above.
    EXPECT_EQ(copy->getTexturesAnimRef(), m->getTexturesAnimRef());
    EXPECT_EQ(copy->getMaterialsAnimRef(), m->getMaterialsAnimRef());
    ASSERT_EQ(copy->getAnimsRangesNumber(), 2u);
    EXPECT_EQ(copy->getAnimRange(1)->loops, 2);
    EXPECT_EQ(copy->getMaterial(0)->getFX(), fx);
    EXPECT_EQ(copy->getMaterial(0)->getZFX(), zfx);
    EXPECT_EQ(copy->getMaterial(0)->getBlendMode(), K_BLEND_ADD);
    EXPECT_EQ(copy->getMaterial(1)->getBlendMode(), K_BLEND_MULTIPLY);
    EXPECT_EQ(copy->getMaterial(1)->getType(), K_MATERIAL_STANDARD);
    EXPECT_FALSE(copy->getTexture(1)->getTextureRef()->isMipmapEnabled());
    KArmature* a = copy->getArmature();
    ASSERT_EQ(a->getBonesNumber(), 4u);
    EXPECT_EQ(a->getBone(3)->getParent(), a->getBone(2));
    EXPECT_EQ(a->getBone(1)->getParent(), a->getBone(0));
    KSubMesh* r0 = copy->getSubMesh(0);
    EXPECT_TRUE(r0->isMapChannelExist(1));
    EXPECT_EQ(r0->getMapChannelOffset(1), 4u);
    EXPECT_EQ(r0->getColors()[3].r, 181);
    EXPECT_EQ(r0->getSkinData()->getPoint(0)->getBonesIds()[1], 3);
    EXPECT_EQ(r0->getDisplay(1)->getCullMode(), K_CULL_FRONT);
    // The dot pass names channel 1 as the normal map: tangents are generated from it.
    EXPECT_NE(r0->getTangents(), nullptr);
    EXPECT_EQ(copy->getSubMesh(1)->getIndices(), nullptr);
}

TEST_F(MeshFileTest, WriteRefusedPartWayFailsTheSaveAndKeepsThePreviousFile)
{
    // A large mesh makes the output far longer than the smaller limits. The shortest vertex row,
    // the one for x = 0, takes 54 characters with its tabs and newline, so 20000 rows come to more
    // than 1,080,000 bytes.
    MeshPtr mesh = newMesh();
    KVector3* v = mesh->allocSubMeshs(1)->allocVertices(20000);
    for (int i = 0; i < 20000; i++)
        v[i] = KVector3((float)i, 0.5f, -1.0f);
    ASSERT_TRUE(xmlMeshSave(path("big.mesh").c_str(), mesh.get()));
    size_t size = read("big.mesh").size();
    ASSERT_GT(size, 600000u);
    // The limits stop the output near the start, part of the way through, and one byte before the
    // end. The last is the hardest to notice, because nearly the whole file has been accepted by
    // then.
    for (size_t limit : {size_t(4096), size_t(300000), size - 1})
        expectRefusedWriteKeepsPrevious("keep.mesh", limit,
                                        [&](const char* file) { return xmlMeshSave(file, mesh.get()); });
    EXPECT_TRUE(logged("can't write file"));
}

TEST_F(MeshFileTest, BlendAndCullModesMapBothWays)
{
    // Each row gives the mode set in memory, the number expected in the file and the mode expected
    // after loading. The last two differ in meaning for K_BLEND_SCREEN: the format has no number
    // for it, so it is saved as 0 and comes back as K_BLEND_NONE.
    struct BlendCase
    {
        K_BLEND_MODES mode;
        int file;
        K_BLEND_MODES back;
    } blends[] = {
        {K_BLEND_NONE, 0, K_BLEND_NONE},       {K_BLEND_ALPHA, 2, K_BLEND_ALPHA},
        {K_BLEND_ADD, 3, K_BLEND_ADD},         {K_BLEND_MULTIPLY, 4, K_BLEND_MULTIPLY},
        {K_BLEND_SCREEN, 0, K_BLEND_NONE},
    };
    // The file numbers do not follow a front, back, none order: 0 is back, 1 is front and 2 is no
    // culling.
    struct CullCase
    {
        K_CULL_MODES mode;
        int file;
        K_CULL_MODES back;
    } culls[] = {
        {K_CULL_NONE, 2, K_CULL_NONE}, {K_CULL_FRONT, 1, K_CULL_FRONT}, {K_CULL_BACK, 0, K_CULL_BACK}};
    for (const BlendCase& b : blends)
        for (const CullCase& c : culls)
        {
            // Five blend modes times three cull modes make 15 passes through the same file name;
            // the trace tells which pair failed.
            SCOPED_TRACE(std::to_string(b.mode) + " / " + std::to_string(c.mode));
            MeshPtr mesh = newMesh();
            mesh->allocMaterials(1);
            KMaterial* material = mesh->addNewMaterial();
            material->setBlendMode(b.mode);
            KSubMesh* s = mesh->allocSubMeshs(1);
            s->allocVertices(3);
            s->allocDisplays(1);
            KDisplay* d = s->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3);
            d->setMaterial(material);
            d->setCullMode(c.mode);
            ASSERT_TRUE(xmlMeshSave(path("modes.mesh").c_str(), mesh.get()));
            std::string text = read("modes.mesh");
            EXPECT_NE(text.find("<blend type=\"" + std::to_string(b.file) + "\" />"), std::string::npos);
            EXPECT_NE(text.find("cullFace=\"" + std::to_string(c.file) + "\""), std::string::npos);
            MeshPtr copy = load("modes.mesh");
            ASSERT_TRUE(m_loaded);
            EXPECT_EQ(copy->getMaterial(0)->getBlendMode(), b.back);
            EXPECT_EQ(copy->getSubMesh(0)->getDisplay(0)->getCullMode(), c.back);
        }
}

TEST_F(MeshFileTest, ReaderEdgeCases)
{
    // Blend type 1 leaves the mode; a pass without texture is a modulate pass on channel 0.
    write("edge.mesh",
          "<Korvane><Mesh><Materials num=\"1\"><Material><blend type=\"1\" />"
          "<TexturesPass num=\"1\"><texturePass mode=\"dot\" mapChannel=\"3\" /></TexturesPass>"
          "</Material></Materials>"
          "<Bones num=\"4\"><Bone name=\"a\" /><Bone name=\"b\"><parent /></Bone>"
          "<Bone name=\"c\"><parent id=\"4\" /></Bone><Bone name=\"d\"><parent id=\"4294967295\" /></Bone>"
          "<Bone name=\"e\" /></Bones>"
          "<SubMeshs num=\"1\"><SubMesh>" + vertices(100) +
          "<Normals num=\"1\"><normal x=\"3\" y=\"0\" z=\"4\" /></Normals>"
          "<TexCoords num=\"200\">" + std::string(200 * 0, ' ') + "</TexCoords>"
          "</SubMesh></SubMeshs></Mesh></Korvane>");
    // The file announces four bones but lists five. Bone b has a parent element without an id,
    // which counts as id 0. Bone c names id 4, equal to the count, and bone d names the largest
    // 32-bit value. A TexCoords section that announces 200 entries and holds none does not stop
    // the load either.
    MeshPtr mesh = load("edge.mesh");
    ASSERT_TRUE(m_loaded);
    KMaterial* material = mesh->getMaterial(0);
    EXPECT_EQ(material->getBlendMode(), K_BLEND_NONE);
    ASSERT_EQ(material->getTexturesPassNumber(), 1u);
    EXPECT_EQ(material->getTexturePass(0)->getCombineMode(), K_TEX_COMBINE_MODULATE);
    EXPECT_EQ(material->getTexturePass(0)->getMapChannel(), 0u);
    // Parents at or beyond the bone count are no parents; bones past the count are ignored.
    ASSERT_EQ(mesh->getArmature()->getBonesNumber(), 4u);
    EXPECT_EQ(mesh->getArmature()->getBone(1)->getParent(), mesh->getArmature()->getBone(0));
    EXPECT_EQ(mesh->getArmature()->getBone(2)->getParent(), nullptr);
    EXPECT_EQ(mesh->getArmature()->getBone(3)->getParent(), nullptr);
    KSubMesh* s = mesh->getSubMesh(0);
    // The reader normalises: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(s->getNormals()[0].x, 0.6f);
    EXPECT_FLOAT_EQ(s->getNormals()[0].z, 0.8f);
}

TEST_F(MeshFileTest, TexCoordChannelsWithoutListFollowTheVertexCount)
{
    // Without a mapChannels attribute, the number of sets is the coordinate count divided by the
    // vertex count, rounded down: 200 / 100 gives 2, and 350 / 100 gives 3 with 50 entries left
    // over. Exactly one set, 100 / 100, is the exception and registers no channel offsets.
    struct Case
    {
        unsigned int texCoords;
        unsigned int channels;
    } cases[] = {{200, 2}, {100, 0}, {350, 3}};
    for (const Case& c : cases)
    {
        std::string coords = "<TexCoords num=\"" + std::to_string(c.texCoords) + "\">";
        for (unsigned int i = 0; i < c.texCoords; i++)
            coords += "<texCoord x=\"1\" y=\"2\" />";
        write("coords.mesh", subMeshFile(vertices(100) + coords + "</TexCoords>"));
        MeshPtr mesh = load("coords.mesh");
        ASSERT_TRUE(m_loaded);
        KSubMesh* s = mesh->getSubMesh(0);
        EXPECT_EQ(s->getMapChannelsOffset().size(), c.channels) << c.texCoords;
        // Sets follow each other in blocks of one vertex count, so three channels start at 0, 100
        // and 200.
        for (unsigned int channel = 0; channel < c.channels; channel++)
            EXPECT_EQ(s->getMapChannelOffset(channel), channel * 100);
    }
}

TEST_F(MeshFileTest, IndexWidthFollowsTheVertexCount)
{
    // One count fits 16-bit indices and the other does not. With 70000 vertices the last index is
    // 69999, which cut to 16 bits would read back as 4463.
    for (unsigned int count : {100u, 70000u})
    {
        write("wide.mesh", subMeshFile(vertices(count) +
                                       "<Indices num=\"3\"><index value=\"0\" /><index value=\"" +
                                       std::to_string(count - 1) + "\" /><index value=\"1\" /></Indices>"));
        MeshPtr mesh = load("wide.mesh");
        ASSERT_TRUE(m_loaded);
        KSubMesh* s = mesh->getSubMesh(0);
        EXPECT_EQ(s->getIndicesType(), count < 65536 ? K_USHORT : K_UINT);
        // The index buffer is untyped, so the stored type decides how to read it. Using the wrong
        // width would pick up bytes from a neighbouring index.
        unsigned int second = s->getIndicesType() == K_UINT ? ((unsigned int*)s->getIndices())[1]
                                                            : ((unsigned short*)s->getIndices())[1];
        EXPECT_EQ(second, count - 1);
    }
}

TEST_F(MeshFileTest, EveryColourByteSurvivesASaveAndALoad)
{
    MeshPtr mesh = newMesh();
    KSubMesh* s = mesh->allocSubMeshs(1);
    s->allocVertices(256);
    KColor* colors = s->allocColors(256);
    // Green runs against the other components, and i never equals 255 - i, so swapping green with
    // another component shows in each row.
    for (unsigned int i = 0; i < 256; i++)
        colors[i] = KColor((unsigned char)i, (unsigned char)(255 - i), (unsigned char)i, (unsigned char)i);
    ASSERT_TRUE(xmlMeshSave(path("colors.mesh").c_str(), mesh.get()));
    EXPECT_NE(read("colors.mesh").find("<color x=\"0.501961\""), std::string::npos);
    MeshPtr copy = load("colors.mesh");
    ASSERT_TRUE(m_loaded);
    const KColor* back = copy->getSubMesh(0)->getColors();
    // Six decimals are enough only if the reader rounds to the nearest byte. 127 is saved as
    // 0.498039, and 0.498039 * 255 is 126.99995, which would become 126 if it were cut off.
    for (unsigned int i = 0; i < 256; i++)
    {
        EXPECT_EQ(back[i].r, i);
        EXPECT_EQ(back[i].g, 255 - i);
        EXPECT_EQ(back[i].a, i);
    }
    // Out-of-range and absent components.
    write("clamp.mesh", subMeshFile(vertices(1) + "<Colors num=\"1\"><color x=\"2\" y=\"-1\" z=\"nan\" /></Colors>"));
    MeshPtr clamped = load("clamp.mesh");
    ASSERT_TRUE(m_loaded);
    const KColor& c = clamped->getSubMesh(0)->getColors()[0];
    // x = 2 is held to 255 and y = -1 to 0, and a component that is not a number becomes 0. The
    // missing w gives 255, so colours without alpha are opaque.
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
}

TEST_F(MeshFileTest, InconsistentIndicesFailTheLoad)
{
    // Two bones, so ids 0 and 1 are valid and id 2 is the first one out of range.
    const std::string bones = "<Bones num=\"2\"><Bone /><Bone /></Bones>";
    // Each row breaks one reference. A display is measured against the indices if there are any,
    // otherwise against the vertices: begin 1 with size 3 needs 4 entries where 2 exist. The
    // wrapping row matters because 4294967295 + 2 is 1 in 32-bit arithmetic, which would pass a
    // plain comparison of the sum with 3.
    struct Case
    {
        const char* what;
        std::string before;
        std::string sections;
    } cases[] = {
        {"index past the vertices", "", vertices(3) + "<Indices num=\"1\"><index value=\"3\" /></Indices>"},
        {"negative index", "", vertices(3) + "<Indices num=\"1\"><index value=\"-1\" /></Indices>"},
        {"display past the indices", "",
         vertices(3) + "<Indices num=\"2\"><index value=\"0\" /><index value=\"1\" /></Indices>"
                       "<Displays num=\"1\"><display begin=\"1\" size=\"3\" /></Displays>"},
        {"display past the vertices", "", vertices(3) + "<Displays num=\"1\"><display begin=\"0\" size=\"4\" /></Displays>"},
        {"display begin wrapping", "",
         vertices(3) + "<Displays num=\"1\"><display begin=\"4294967295\" size=\"2\" /></Displays>"},
        {"skin vertex", bones, vertices(3) + "<Skins num=\"1\"><skin vertex=\"3\" numBones=\"0\" /></Skins>"},
        {"skin bone", bones,
         vertices(3) + "<Skins num=\"1\"><skin vertex=\"0\" numBones=\"1\"><bone id=\"2\" /></skin></Skins>"},
        {"skin bone without armature", "",
         vertices(3) + "<Skins num=\"1\"><skin vertex=\"0\" numBones=\"1\"><bone id=\"0\" /></skin></Skins>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("bad.mesh", subMeshFile(c.sections, c.before));
        MeshPtr mesh = load("bad.mesh");
        EXPECT_FALSE(m_loaded);
        // A refused file must leave nothing half-loaded. In the skin rows with bones, the Bones
        // section itself is valid, yet the mesh must still end up without an armature.
        EXPECT_EQ(mesh->getSubMeshsNumber(), 0u);
        EXPECT_EQ(mesh->getArmature(), nullptr);
    }
    // The same shapes inside their arrays load.
    write("good.mesh", subMeshFile(vertices(3) + "<Indices num=\"3\"><index value=\"2\" /><index value=\"1\" />"
                                                 "<index value=\"0\" /></Indices>"
                                                 "<Skins num=\"1\"><skin vertex=\"2\" numBones=\"1\"><bone id=\"1\" /></skin></Skins>"
                                                 "<Displays num=\"1\"><display begin=\"0\" size=\"3\" /></Displays>",
                                   bones));
    // The returned mesh is dropped at once, since only the outcome matters here.
    load("good.mesh");
    EXPECT_TRUE(m_loaded);
}

TEST_F(MeshFileTest, HostileCountsAllocateOnlyWhatTheFileFills)
{
    write("counts.mesh", subMeshFile("<Vertices num=\"4000000000\"><vertex x=\"1\" /></Vertices>"
                                     "<Indices num=\"-1\"><index value=\"0\" /></Indices>"
                                     "<Skins num=\"3\"><skin vertex=\"0\" numBones=\"100000\"><bone /></skin></Skins>",
                                     "<Bones num=\"99999999\"><Bone /></Bones>"));
    // Each count in the file is far above the number of elements that follow, and one is negative.
    // The load succeeds and the arrays take the size of what was really read. References are still
    // checked against those real sizes, so index 0, vertex 0 and the default bone id 0 fit arrays
    // of one element.
    MeshPtr mesh = load("counts.mesh");
    ASSERT_TRUE(m_loaded);
    KSubMesh* s = mesh->getSubMesh(0);
    EXPECT_EQ(s->getVerticesSize(), 1u);
    EXPECT_EQ(s->getIndicesSize(), 1u);
    EXPECT_EQ(s->getSkinData()->getPointsNumber(), 1u);
    EXPECT_EQ(s->getSkinData()->getPoint(0)->getBonesNumber(), 1u);
    EXPECT_EQ(mesh->getArmature()->getBonesNumber(), 1u);
}

TEST_F(MeshFileTest, TangentsComeFromTheNormalMapChannelAndStayInsideTheDisplay)
{
    // Standard material: the third pass names the normal-map channel (1 here, at offset 4).
    std::string file =
        "<Korvane><Mesh><Materials num=\"1\"><Material type=\"1\"><TexturesPass num=\"3\">"
        "<texturePass /><texturePass /><texturePass texture=\"0\" mapChannel=\"1\" /></TexturesPass></Material></Materials>"
        "<SubMeshs num=\"1\"><SubMesh>" + vertices(4) +
        "<Normals num=\"4\">" + std::string(4 * 0, ' ') +
        "<normal z=\"1\" /><normal z=\"1\" /><normal z=\"1\" /><normal z=\"1\" /></Normals>"
        "<TexCoords num=\"8\" mapChannels=\"0 1\">"
        "<texCoord /><texCoord /><texCoord /><texCoord />"
        "<texCoord x=\"0\" y=\"0\" /><texCoord x=\"0\" y=\"1\" /><texCoord x=\"1\" y=\"0\" /><texCoord x=\"1\" y=\"1\" />"
        "</TexCoords>"
        "<Indices num=\"4\"><index value=\"0\" /><index value=\"2\" /><index value=\"1\" /><index value=\"3\" /></Indices>"
        "<Displays num=\"1\"><display begin=\"0\" size=\"4\" material=\"0\" /></Displays>"
        "</SubMesh></SubMeshs></Mesh></Korvane>";
    // The display covers four indices, which is one whole triangle and one index left over. It
    // gives no primType and is treated as a triangle list.
    write("tangents.mesh", file);
    MeshPtr mesh = load("tangents.mesh");
    ASSERT_TRUE(m_loaded);
    KSubMesh* s = mesh->getSubMesh(0);
    ASSERT_NE(s->getTangents(), nullptr);
    ASSERT_EQ(s->getTangentsSize(), 4u);
    // Vertices: x = index, y = 1; channel 1 gives s = 0, 0, 1, 1 and t = 0, 1, 0, 1.
    // Triangle (0, 2, 1): e1 = (2, 0, 0), e2 = (1, 0, 0), ds1 = 1, dt1 = 0, ds2 = 0, dt2 = 1.
    const KVector3* t = s->getTangents();
    // The tangent is (dt2 * e1 - dt1 * e2) / (ds1 * dt2 - ds2 * dt1) = (2, 0, 0) / 1, and scaling
    // to unit length gives x = 1. Channel 0 holds only zeros, so using it would make the divisor
    // 0.
    EXPECT_FLOAT_EQ(t[0].x, 1.0f);
    EXPECT_FLOAT_EQ(t[2].x, 1.0f);
    EXPECT_FLOAT_EQ(t[1].x, 1.0f);
    // Vertex 3 only appears in the partial fourth index: no triangle reaches it.
    EXPECT_FLOAT_EQ(t[3].getLength(), 0.0f);
}

// Failures of an XML file name the file and the reason; a file that is no XML at all (a binary
// mesh, a missing file) is left to the chain's next loader without a word.
TEST_F(MeshFileTest, StructuralFailuresAreLoggedAndLeaveTheMesh)
{
    const std::string file = path("broken.mesh");
    const std::string quoted = "\"" + file + "\"";
    // An empty message means that nothing may be logged. The text is a std::string built with an
    // explicit length of 8, because the binary sample contains a zero byte that would otherwise
    // end it after five characters. An empty file counts as broken XML and is reported, unlike a
    // missing one.
    struct Case
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"<Korvane><Mesh>", "could not parse " + quoted + ": "},
        {"", "could not parse " + quoted + ": "},
        {"<Mesh />", "Cannot find Korvane root node in " + quoted},
        {"<Korvane><Level /></Korvane>", "Cannot find a Mesh node in " + quoted},
        {std::string("KMESH\0\1\2", 8), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Drops messages from earlier rows, which could otherwise satisfy or spoil the checks of
        // this one.
        m_log.clear();
        write("broken.mesh", c.text);
        MeshPtr mesh = newMesh();
        // Gives the mesh existing content, so the count of 2 after the failure shows that the
        // loader gave up before clearing anything.
        mesh->allocSubMeshs(2);
        EXPECT_FALSE(xmlMeshLoad(file.c_str(), mesh.get()));
        EXPECT_EQ(mesh->getSubMeshsNumber(), 2u);
        // GoogleTest evaluates the streamed text only when a check fails. In the silent case that
        // means the log has an entry to show; the other branch has to test for an empty log first.
        if (c.message.empty())
            EXPECT_FALSE(logged("")) << m_log[0].text;
        else
            EXPECT_TRUE(logged(c.message)) << (m_log.empty() ? "nothing logged" : m_log[0].text);
    }
    m_log.clear();
    // The temporary mesh lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_FALSE(xmlMeshLoad(path("missing.mesh").c_str(), newMesh().get()));
    EXPECT_TRUE(m_log.empty());
    // The mismatched closing tag is on the third line, and the message must give that position.
    write("broken.mesh", "<Korvane>\n<Mesh>\n<x></y>\n</Mesh></Korvane>");
    load("broken.mesh");
    EXPECT_TRUE(logged(" line 3"));
    EXPECT_FALSE(xmlMeshSave(path("missing/dir.mesh").c_str(), newMesh().get()));
    EXPECT_TRUE(logged("can't create file : "));
}

TEST_F(MeshFileTest, SideAnimationFileIsReadWhenTheMeshHasNone)
{
    write("box.mesh", "<Korvane><Mesh /></Korvane>");
    write("box.anim",
          "<Korvane><Animation><ArmatureAnim file=\"small.kaa\" />"
          "<Anims num=\"2\"><anim start=\"1\" end=\"5\" loops=\"0\" /><anim start=\"6\" end=\"9\" /></Anims>"
          "</Animation></Korvane>");
    // The mesh file does not mention box.anim; the loader finds it by the shared base name in the
    // same directory.
    MeshPtr mesh = load("box.mesh");
    ASSERT_TRUE(m_loaded);
    EXPECT_NE(mesh->getArmatureAnimRef(), nullptr);
    ASSERT_EQ(mesh->getAnimsRangesNumber(), 2u);
    // An explicit 0 is kept, while the second range has no loops attribute and gets -1.
    EXPECT_EQ(mesh->getAnimRange(0)->loops, 0);
    EXPECT_EQ(mesh->getAnimRange(1)->start, 6);
    EXPECT_EQ(mesh->getAnimRange(1)->loops, -1);

    // Ranges without any reference are not written, so the side file is read again.
    ASSERT_TRUE(xmlMeshSave(path("box.mesh").c_str(), mesh.get()));
    // Animation data that came from the side file is now part of the mesh, so saving writes it
    // into the mesh file itself.
    EXPECT_NE(read("box.mesh").find("<Animation>"), std::string::npos);
    // Clearing the reference leaves the two ranges in the mesh, so the missing section in the next
    // save is due to the reference alone.
    mesh->setArmatureAnimRef(nullptr);
    ASSERT_TRUE(xmlMeshSave(path("box.mesh").c_str(), mesh.get()));
    EXPECT_EQ(read("box.mesh").find("<Animation>"), std::string::npos);
}

} // namespace
