// The binary mesh file: a hand-encoded small file pins the layout for both the writer and the
// reader; a mesh with every kind of content round-trips to identical bytes with its links; the
// reader refuses foreign, truncated and inconsistent files and leaves the mesh empty; saves keep
// the previous file when they fail; packaged files read through the file-open hook.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BinTestSupport.h"
#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KDisplay.h"
#include "KFXRef.h"
#include "KFileOpenHook.h"
#include "KFileTools.h"
#include "KLog.h"
#include "KMaterial.h"
#include "KMaterialsAnim.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOBone.h"
#include "KShaderRef.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KStdFile.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTexturesAnim.h"
#include "KTexturesAnimRef.h"

using bintest::BinFileTest;
using bintest::Bytes;

namespace {

// Lets a unique_ptr own a KMesh. Meshes come from KMesh::getNew() and are released by their own
// destroy(), so a plain delete would bypass the way the class gives them back.
struct MeshDeleter
{
    void operator()(KMesh* mesh) const { mesh->destroy(); }
};
using MeshPtr = std::unique_ptr<KMesh, MeshDeleter>;
// The mesh is destroyed when the pointer leaves scope, also when an ASSERT_ macro returns from the
// test early.
MeshPtr newMesh() { return MeshPtr(KMesh::getNew()); }

// Checks the state a refused load must leave behind: no ranges, textures, materials, bones or
// submeshes, and none of the three animation references. Callers fill the mesh before the failing
// load, so passing means the reader threw the old content away as well as whatever it had already
// read. The bounding box is not checked.
void expectEmpty(const KMesh* mesh)
{
    EXPECT_EQ(mesh->getAnimsRangesNumber(), 0u);
    EXPECT_EQ(mesh->getTexturesNumber(), 0u);
    EXPECT_EQ(mesh->getMaterialsNumber(), 0u);
    EXPECT_EQ(mesh->getArmature(), nullptr);
    EXPECT_EQ(mesh->getSubMeshsNumber(), 0u);
    EXPECT_EQ(mesh->getArmatureAnimRef(), nullptr);
    EXPECT_EQ(mesh->getTexturesAnimRef(), nullptr);
    EXPECT_EQ(mesh->getMaterialsAnimRef(), nullptr);
}

// The fields of the small hand-encoded file; tests change one to make it inconsistent.
struct SmallMesh
{
    // Version 2 is what the writer produces. Version 1 differs in that no mipmap byte follows a
    // texture's image name.
    int version = 2;
    std::string textureImage; // empty: texture without image
    // Has an effect only when textureImage is set: a texture without an image is a single zero
    // flag with no name and no mipmap byte. Turn it off together with version 1.
    bool writeMipmap = true;
    // The counts here change only the number written. The data that follows stays that of one
    // range, one texture and so on, which is how a test makes a count disagree with the bytes
    // behind it.
    int rangeCount = 1;
    int textureCount = 1;
    int materialCount = 1;
    int passCount = 1;
    int passTexture = 0;
    // 0 leaves the bone count and both bones out of the encoding, so boneCount and the parents
    // then have no effect.
    unsigned char armatureFlag = 1;
    int boneCount = 2;
    // Parents are bone indices, with -1 for a root. With two bones the valid values are -1, 0 and
    // 1, as long as the links form no loop.
    int bone0Parent = -1;
    int bone1Parent = 0;
    // Written raw, with no length or zero byte added, so that a test can supply a malformed name
    // field.
    std::string bone1NameField; // replaces the encoded name of bone 1 when not empty
    int subMeshCount = 1;
    int indexCount = 3;
    int indexType = 4;
    // The largest index that three vertices allow; 3 would already point past them.
    int lastIndex = 2;
    int vertexCount = 3;
    int channelNumber = 0;
    int pointCount = 1;
    int skinVertex = 2;
    int linkCount = 1;
    int skinBone = 1;
    int displayCount = 1;
    // Begin and size count indices, not triangles: 0 and 3 cover the whole index array, so raising
    // either one by 1 runs past its end.
    int displayBegin = 0;
    int displaySize = 3;
    int displayMaterial = 0;
};

// Builds the file by hand, without the writer, so that a matching mistake in writer and reader
// can't hide. Fields appear in file order: animation flags, ranges, textures, materials, armature,
// mesh box, then the submesh with its arrays, skin and displays. With default fields the result
// must equal, byte for byte, what binMeshSave makes of buildSmall; change the two together.
std::string encode(const SmallMesh& m)
{
    Bytes b;
    b.signature("KMESH").i32(m.version);
    // One flag each for the armature, textures and materials animation references. Zero means
    // none, and no name follows.
    b.byte(0).byte(0).byte(0);
    b.i32(m.rangeCount).i32(1).i32(2).i32(3);
    b.i32(m.textureCount);
    if (m.textureImage.empty())
        b.byte(0);
    else
    {
        b.byte(1).name(m.textureImage);
        if (m.writeMipmap)
            b.byte(0);
    }
    // The 1 is the clamped U wrap mode. The floats are translation (0.5, 0.25), scale (2, 1) and
    // rotation 90, as buildSmall sets them.
    b.i32(0).i32(1).i32(0).f32(0.5f).f32(0.25f).f32(2.0f).f32(1.0f).f32(90.0f);
    b.i32(m.materialCount);
    // Among these are opacity 0.5, shininess 10, a custom value of 0 and, last, the additive blend
    // mode as 2.
    b.byte(0).byte(0).i32(0).f32(0.5f).f32(10.0f).f32(0.0f).i32(2);
    b.f32(0.1f).f32(0.2f).f32(0.3f); // emit
    b.f32(1.0f).f32(0.5f).f32(0.25f); // diffuse
    b.f32(0.0f).f32(0.0f).f32(1.0f); // specular
    b.f32(0.0f).f32(0.0f).f32(0.0f); // custom colour
    // One pass holds a texture index, a combine mode and a map channel: texture 0, modulate,
    // channel 0. The texture is stored by its position in the mesh's list, not by name.
    b.i32(m.passCount).i32(m.passTexture).i32(1).i32(0);
    b.byte(m.armatureFlag);
    if (m.armatureFlag != 0)
    {
        b.i32(m.boneCount);
        // After the name and the parent index come ten floats: position (0, 0, 0), rotation
        // quaternion (0, 0, 0, 1), which is no rotation, and scale (1, 1, 1).
        b.name("a").i32(m.bone0Parent).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1);
        if (m.bone1NameField.empty())
            b.name("b");
        else
            b.raw(m.bone1NameField);
        b.i32(m.bone1Parent).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1);
    }
    // The box of the whole mesh, minimum then maximum. The submesh repeats the same six floats
    // after its count because it has a box of its own.
    b.f32(-1).f32(-1).f32(0).f32(1).f32(1).f32(0);
    b.i32(m.subMeshCount);
    b.f32(-1).f32(-1).f32(0).f32(1).f32(1).f32(0);
    // Three 16-bit indices are written whatever indexCount and indexType say, so changing either
    // field makes the header contradict the data.
    b.i32(m.indexCount).i32(m.indexType).u16(0).u16(1).u16((uint16_t)m.lastIndex);
    b.i32(m.vertexCount).f32(-1).f32(-1).f32(0).f32(1).f32(-1).f32(0).f32(1).f32(1).f32(0);
    // Zero counts for normals and tangents, which the small mesh lacks. An absent array still
    // takes up its count.
    b.i32(0).i32(0);
    b.i32(3).f32(0).f32(0).f32(1).f32(0).f32(1).f32(1);
    // Three RGBA colours, one byte per component. The explicit length 12 is needed: the last
    // colour is all zero bytes, and a string built from the literal alone would stop at the first
    // of them.
    b.i32(3).raw(std::string("\x01\x02\x03\xff\x80\x80\x80\x80\x00\x00\x00\x00", 12));
    // One map channel: its number, then the offset of its first texture coordinate.
    b.i32(1).i32(m.channelNumber).i32(0);
    // The skin flag, then one point: its vertex, its link count and, for the single link, a 16-bit
    // bone index with a float weight. Bone 1 with weight 1 moves vertex 2 completely.
    b.byte(1).i32(m.pointCount).i32(m.skinVertex).i32(m.linkCount).u16((uint16_t)m.skinBone).f32(1.0f);
    // One display: the primitive type (4 is triangles), first index, index count, material index
    // and cull mode (2 is back). The cull mode is the last field of the file.
    b.i32(m.displayCount).i32(4).i32(m.displayBegin).i32(m.displaySize).i32(m.displayMaterial).i32(2);
    return b.data;
}

// The mesh that encode(SmallMesh()) describes.
void buildSmall(KMesh* mesh)
{
    mesh->allocAnimsRanges(1)[0] = KAnimRange{1, 2, 3};
    mesh->allocTextures(1);
    // A null reference makes a texture without an image, encoded as the single zero flag.
    KTexture* texture = mesh->addNewTexture(nullptr);
    texture->setUWrapMode(K_WRAP_CLAMP);
    texture->setTexTranslate(KVector2(0.5f, 0.25f));
    texture->setTexScale(KVector2(2.0f, 1.0f));
    texture->setTexRotate(90.0f);
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    material->setOpacity(0.5f);
    material->setShininess(10.0f);
    material->setBlendMode(K_BLEND_ADD);
    material->setEmit(KVector3(0.1f, 0.2f, 0.3f));
    material->setDiffuse(KVector3(1.0f, 0.5f, 0.25f));
    material->setSpecular(KVector3(0.0f, 0.0f, 1.0f));
    material->allocTexturesPass(1);
    material->addTexturePass(texture, K_TEX_COMBINE_MODULATE, 0);
    KArmature* armature = mesh->createArmature();
    armature->allocBones(2);
    KOBone* a = armature->addNewBone();
    KOBone* b = armature->addNewBone();
    a->setName("a");
    b->setName("b");
    // Makes a the parent of b, which the file stores as parent index 0 on bone 1. The bones must
    // be added in this order for the indices to match.
    b->linkTo(a);
    b->setPosition(KVector3(0, 0, 1));
    mesh->getBoundingBox()->min = KVector3(-1, -1, 0);
    mesh->getBoundingBox()->max = KVector3(1, 1, 0);
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    subMesh->getBoundingBox()->min = KVector3(-1, -1, 0);
    subMesh->getBoundingBox()->max = KVector3(1, 1, 0);
    // The array comes back untyped, so the cast has to agree with the type asked for: K_USHORT
    // with unsigned short here, K_UINT with unsigned int in the rich mesh.
    unsigned short* indices = static_cast<unsigned short*>(subMesh->allocIndices(3, K_USHORT));
    indices[0] = 0;
    indices[1] = 1;
    indices[2] = 2;
    KVector3* vertices = subMesh->allocVertices(3);
    vertices[0] = KVector3(-1, -1, 0);
    vertices[1] = KVector3(1, -1, 0);
    vertices[2] = KVector3(1, 1, 0);
    KVector2* uv = subMesh->allocTexCoords(3);
    uv[0] = KVector2(0, 0);
    uv[1] = KVector2(1, 0);
    uv[2] = KVector2(1, 1);
    KColor* colors = subMesh->allocColors(3);
    colors[0] = KColor(1, 2, 3, 255);
    colors[1] = KColor(128, 128, 128, 128);
    colors[2] = KColor(0, 0, 0, 0);
    // Channel 0 starts at the first texture coordinate. Without this call the coordinates would be
    // there but no channel would point at them.
    subMesh->setMapChannelOffset(0, 0);
    KSkinPoint* point = subMesh->createSkinData()->allocPoints(1);
    point->setVertexId(2);
    point->allocateBonesLinks(1);
    point->getBonesIds()[0] = 1;
    point->getWeights()[0] = 1.0f;
    subMesh->allocDisplays(1);
    KDisplay* display = subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3);
    // A display points at one of the mesh's own materials, and the writer turns that pointer into
    // the material's index, here 0.
    display->setMaterial(material);
    display->setCullMode(K_CULL_BACK);
}

// Adds one helper to the shared fixture: write given bytes to a file, then read that file as a
// mesh.
class BinMeshTest : public BinFileTest
{
protected:
    // Returns what the reader returned, so a test can expect either outcome. The file sits in
    // meshs/, which is why an image has to be named "../maps/a.tga" to be found. EXPECT_TRUE is
    // used because the ASSERT_ macros return without a value and would not compile in a function
    // that returns bool.
    bool load(const std::string& bytes, KMesh* mesh)
    {
        std::string path = file("meshs/test.mesh");
        EXPECT_TRUE(ktest::writeFile(path, bytes));
        return K_loadBinMesh(path.c_str(), mesh);
    }
};

TEST_F(BinMeshTest, SmallMeshIsWrittenFieldByFieldAndReadBack)
{
    MeshPtr mesh = newMesh();
    buildSmall(mesh.get());
    std::string path = file("meshs/small.mesh");
    ASSERT_TRUE(binMeshSave(path.c_str(), mesh.get()));
    std::string written = ktest::readFile(path);
    // Pins the writer. It also makes the rest of the test a check of the reader against the
    // hand-encoded layout, because the file loaded below is now known to hold exactly those bytes.
    ASSERT_EQ(written, encode(SmallMesh()));
    // No animation references: three zero flags right after the version.
    EXPECT_EQ(written.substr(12, 3), std::string(3, '\0'));

    MeshPtr read = newMesh();
    ASSERT_TRUE(K_loadBinMesh(path.c_str(), read.get()));
    ASSERT_EQ(read->getAnimsRangesNumber(), 1u);
    EXPECT_EQ(read->getAnimRange(0)->loops, 3);
    ASSERT_EQ(read->getTexturesNumber(), 1u);
    EXPECT_EQ(read->getTexture(0)->getTextureRef(), nullptr);
    EXPECT_EQ(read->getTexture(0)->getUWrapMode(), K_WRAP_CLAMP);
    EXPECT_FLOAT_EQ(read->getTexture(0)->getTexRotate(), 90.0f);
    KMaterial* material = read->getMaterial(0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getBlendMode(), K_BLEND_ADD);
    EXPECT_FLOAT_EQ(material->getEmit().z, 0.3f);
    // The index in the file must become a pointer to the texture that was read into this mesh, not
    // to a copy. The same goes for the display's material below.
    EXPECT_EQ(material->getTexturePass(0)->getTexture(), read->getTexture(0));
    KArmature* armature = read->getArmature();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBone(1)->getParent(), armature->getBone(0));
    EXPECT_STREQ(armature->getBone(1)->getName(), "b");
    KSubMesh* subMesh = read->getSubMesh(0);
    ASSERT_NE(subMesh, nullptr);
    EXPECT_EQ(subMesh->getIndicesType(), K_USHORT);
    EXPECT_EQ(subMesh->getColors()[1].a, 128);
    EXPECT_TRUE(subMesh->isMapChannelExist(0));
    EXPECT_EQ(subMesh->getSkinData()->getPoint(0)->getBonesIds()[0], 1);
    EXPECT_EQ(subMesh->getDisplay(0)->getMaterial(), material);
    EXPECT_EQ(subMesh->getDisplay(0)->getCullMode(), K_CULL_BACK);
}

// Files the rich mesh refers to, and the mesh itself, built from the level like a loaded mesh.
class RichMeshTest : public BinMeshTest
{
protected:
    void SetUp() override
    {
        BinMeshTest::SetUp();
        ASSERT_TRUE(ktest::writeFile(file("maps/a.tga"), bintest::tgaPixel(255, 0, 0)));
        ASSERT_TRUE(ktest::writeFile(file("maps/b.tga"), bintest::tgaPixel(0, 255, 0)));
        for (const char* shader : {"v.glsl", "f.glsl", "zv.glsl", "zf.glsl"})
            ASSERT_TRUE(ktest::writeFile(file(std::string("meshs/") + shader), "void main() {}\n"));
        // The three animation files hold only a count of entries: 5, 3 and 2, the numbers of
        // bones, textures and materials in the rich mesh. The objects are destroyed once saved, as
        // the mesh takes its references from the level, which loads the files.
        KArmatureAnim* armatureAnim = KArmatureAnim::getNew();
        armatureAnim->allocBonesAnim(5);
        ASSERT_TRUE(binArmatureAnimSave(file("meshs/rich.kaa").c_str(), armatureAnim));
        armatureAnim->destroy();
        KTexturesAnim* texturesAnim = KTexturesAnim::getNew();
        texturesAnim->allocTexturesAnim(3);
        ASSERT_TRUE(binTexturesAnimSave(file("meshs/rich.kta").c_str(), texturesAnim));
        texturesAnim->destroy();
        KMaterialsAnim* materialsAnim = KMaterialsAnim::getNew();
        materialsAnim->allocMaterialsAnim(2);
        ASSERT_TRUE(binMaterialsAnimSave(file("meshs/rich.kma").c_str(), materialsAnim));
        materialsAnim->destroy();
    }

    // Fills the mesh with two submeshes and the kinds of content the small mesh lacks: references,
    // effects, several texture passes, repeated bone names, 32-bit indices. It returns void
    // because it uses ASSERT_ macros, which leave only the function they stand in. The files
    // written by SetUp must exist before it runs.
    void buildRich(KMesh* mesh)
    {
        mesh->setArmatureAnimRef(level()->loadArmatureAnim(file("meshs/rich.kaa").c_str()));
        mesh->setTexturesAnimRef(level()->loadTexturesAnim(file("meshs/rich.kta").c_str()));
        mesh->setMaterialsAnimRef(level()->loadMaterialsAnim(file("meshs/rich.kma").c_str()));
        ASSERT_NE(mesh->getArmatureAnimRef(), nullptr);
        ASSERT_NE(mesh->getTexturesAnimRef(), nullptr);
        ASSERT_NE(mesh->getMaterialsAnimRef(), nullptr);

        KAnimRange* ranges = mesh->allocAnimsRanges(2);
        ranges[0] = KAnimRange{0, 10, -1};
        ranges[1] = KAnimRange{11, 20, 2};

        mesh->allocTextures(3);
        // One texture with mipmaps, one without an image and one without mipmaps, so that both
        // values of the mipmap flag and the missing image pass through the file.
        KTexture* t0 = mesh->addNewTexture(level()->loadTexture(file("maps/a.tga").c_str(), true));
        KTexture* t1 = mesh->addNewTexture(nullptr);
        KTexture* t2 = mesh->addNewTexture(level()->loadTexture(file("maps/b.tga").c_str(), false));
        ASSERT_NE(t0->getTextureRef(), nullptr);
        ASSERT_NE(t2->getTextureRef(), nullptr);
        t1->setGenMode(K_TEX_GEN_SPHERE);
        t1->setVWrapMode(K_WRAP_CLAMP);
        t2->setTexRotate(30.0f);
        t2->setTexTranslate(KVector2(0.125f, -2.0f));

        mesh->allocMaterials(2);
        KMaterial* m0 = mesh->addNewMaterial();
        KMaterial* m1 = mesh->addNewMaterial();
        // The second argument selects the shader kind: 0 for the vertex files, 1 for the fragment
        // files.
        KShaderRef* vs = level()->loadShader(file("meshs/v.glsl").c_str(), 0);
        KShaderRef* fs = level()->loadShader(file("meshs/f.glsl").c_str(), 1);
        KShaderRef* zvs = level()->loadShader(file("meshs/zv.glsl").c_str(), 0);
        KShaderRef* zfs = level()->loadShader(file("meshs/zf.glsl").c_str(), 1);
        m0->setFX(level()->createFX(vs, fs));
        m0->setZFX(level()->createFX(zvs, zfs));
        ASSERT_NE(m0->getFX(), nullptr);
        ASSERT_NE(m0->getZFX(), nullptr);
        m0->setType(K_MATERIAL_STANDARD);
        m0->setBlendMode(K_BLEND_ALPHA);
        m0->setOpacity(0.75f);
        m0->setCustomValue(4.5f);
        m0->setCustomColor(KVector3(0.5f, 0.5f, 0.0f));
        // Passes use t0, then t2, then no texture. Skipping t1 shows that a pass keeps the
        // texture's index in the mesh and not its own position; the null one must come back as
        // null.
        m0->allocTexturesPass(3);
        m0->addTexturePass(t0, K_TEX_COMBINE_MODULATE, 0);
        m0->addTexturePass(t2, K_TEX_COMBINE_ADD, 1);
        m0->addTexturePass(nullptr, K_TEX_COMBINE_REPLACE, 0);
        m1->setShininess(64.0f);

        // Two rigs with the same bone names: each Spine keeps its own Hips.
        KArmature* armature = mesh->createArmature();
        armature->allocBones(5);
        const char* names[5] = {"Hips", "Spine", "Hips", "Spine", ""};
        int parents[5] = {-1, 0, -1, 2, 3};
        for (int i = 0; i < 5; i++)
        {
            KOBone* bone = armature->addNewBone();
            bone->setName(names[i]);
            bone->setPosition(KVector3((float)i, 1.0f, 2.0f));
            bone->setRotation(KQuaternion(0.0f, 0.0f, 0.7071068f, 0.7071068f));
            bone->setScale(KVector3(1.0f, 1.0f + i, 1.0f));
        }
        // Links go by index because the names repeat: bone 3 belongs under the second Hips (2),
        // and a search for "Hips" by name could give bone 0.
        for (int i = 0; i < 5; i++)
            if (parents[i] >= 0)
                armature->getBone(i)->linkTo(armature->getBone(parents[i]));
        // Runs after positions, rotations, scales and parents are set, since a bone's inverse pose
        // depends on all of them.
        armature->constructBonesInversePoseMatrix();

        mesh->getBoundingBox()->min = KVector3(-5, -5, -5);
        mesh->getBoundingBox()->max = KVector3(5, 5, 5);

        KSubMesh* subMeshs = mesh->allocSubMeshs(2);
        // 100 vertices: 16-bit indices, every vertex array, two map channels, skin, two displays.
        KSubMesh* small = &subMeshs[0];
        unsigned short* shortIndices = static_cast<unsigned short*>(small->allocIndices(300, K_USHORT));
        // 7 and 100 share no factor, so the indices visit each of the 100 vertices and stay
        // between 0 and 99.
        for (int i = 0; i < 300; i++)
            shortIndices[i] = (unsigned short)((i * 7) % 100);
        KVector3* vertices = small->allocVertices(100);
        KVector3* normals = small->allocNormals(100);
        KVector3* tangents = small->allocTangents(100);
        // Two channels of 100 coordinates share one array: channel 0 uses entries 0 to 99 and
        // channel 1 entries 100 to 199, which is what the offsets 0 and 100 below say.
        KVector2* uv = small->allocTexCoords(200);
        KColor* colors = small->allocColors(100);
        for (int i = 0; i < 100; i++)
        {
            vertices[i] = KVector3(i * 0.5f, -i * 0.25f, 1.0f / (i + 1));
            normals[i] = KVector3(0, 0, 1);
            tangents[i] = KVector3(1, 0, 0);
            uv[i] = KVector2(i / 100.0f, 0.5f);
            uv[100 + i] = KVector2(0.5f, i / 100.0f);
            colors[i] = KColor((unsigned char)i, (unsigned char)(2 * i), (unsigned char)(255 - i), 200);
        }
        small->setMapChannelOffset(0, 0);
        small->setMapChannelOffset(1, 100);
        KSkinPoint* points = small->createSkinData()->allocPoints(10);
        for (int i = 0; i < 10; i++)
        {
            points[i].setVertexId((unsigned int)(i * 9));
            // Points get 1, 2 or 3 links in turn; point 5 gets 5 % 3 + 1 = 3. Bone indices stay
            // below the 5 bones, the highest vertex is 9 * 9 = 81 of 100, and the weights of a
            // point add up to 1.
            points[i].allocateBonesLinks((unsigned int)(i % 3 + 1));
            for (unsigned int l = 0; l < points[i].getBonesNumber(); l++)
            {
                points[i].getBonesIds()[l] = (unsigned short)((i + l) % 5);
                points[i].getWeights()[l] = 1.0f / points[i].getBonesNumber();
            }
        }
        small->allocDisplays(2);
        // The two displays split the 300 indices without overlap: 0 to 149 as triangles, 150 to
        // 299 as a strip.
        small->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 150)->setMaterial(m0);
        KDisplay* second = small->addNewDisplay(K_PRIMITIVE_TRIANGLE_STRIP, 150, 150);
        second->setMaterial(m1);
        second->setCullMode(K_CULL_NONE);
        small->getBoundingBox()->max = KVector3(50, 0, 1);

        // 70000 vertices: 32-bit indices; its display's material belongs to no mesh.
        KSubMesh* large = &subMeshs[1];
        unsigned int* intIndices = static_cast<unsigned int*>(large->allocIndices(70002, K_UINT));
        for (unsigned int i = 0; i < 70002; i++)
            intIndices[i] = (i * 65537u) % 70000u;
        KVector3* many = large->allocVertices(70000);
        for (unsigned int i = 0; i < 70000; i++)
            many[i] = KVector3((float)i, (float)(i % 13), 0.0f);
        large->allocDisplays(1);
        large->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 70002)->setMaterial(&m_foreignMaterial);
    }

    // Belongs to the fixture and is in no mesh's material list. The display only points at it, so
    // it has to outlive the mesh; the meshes are locals of the test bodies and go first.
    KMaterial m_foreignMaterial;
};

// Saves the rich mesh, loads it and saves it again. Equal bytes show that nothing the writer
// stores is lost or altered on the way. The checks after that look at the loaded objects, since an
// error made alike in both saves would not show in the bytes.
TEST_F(RichMeshTest, RoundTripGivesIdenticalBytesAndTheSameLinks)
{
    MeshPtr mesh = newMesh();
    buildRich(mesh.get());
    std::string first = file("meshs/rich.mesh");
    // Must be in the same directory as the first file: references are written relative to the mesh
    // file, so another directory would change the bytes.
    std::string second = file("meshs/again.mesh");
    ASSERT_TRUE(binMeshSave(first.c_str(), mesh.get()));
    std::string bytes = ktest::readFile(first);
    // The last field is the display's cull mode, after its material index: -1 for a foreign one.
    ASSERT_GT(bytes.size(), 8u);
    // The last eight bytes are material index and cull mode, so the first four of them are the
    // index. Four 0xff bytes are -1 as a 32-bit integer.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), std::string(4, '\xff'));
    // References are stored relative to the mesh file.
    EXPECT_NE(bytes.find(std::string("../maps/a.tga\0", 14)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("rich.kaa\0", 9)), std::string::npos);

    MeshPtr read = newMesh();
    ASSERT_TRUE(K_loadBinMesh(first.c_str(), read.get()));
    ASSERT_TRUE(binMeshSave(second.c_str(), read.get()));
    // Compared inside EXPECT_TRUE, so a failure does not print both files; the large submesh alone
    // takes more than a million bytes.
    EXPECT_TRUE(ktest::readFile(second) == bytes);

    // The references are the level's shared ones.
    EXPECT_EQ(read->getArmatureAnimRef(), mesh->getArmatureAnimRef());
    EXPECT_EQ(read->getTexturesAnimRef(), mesh->getTexturesAnimRef());
    EXPECT_EQ(read->getMaterialsAnimRef(), mesh->getMaterialsAnimRef());
    EXPECT_EQ(read->getArmatureAnim()->getBonesAnimNumber(), 5u);
    ASSERT_EQ(read->getTexturesNumber(), 3u);
    EXPECT_EQ(read->getTexture(0)->getTextureRef(), mesh->getTexture(0)->getTextureRef());
    EXPECT_EQ(read->getTexture(1)->getTextureRef(), nullptr);
    EXPECT_EQ(read->getTexture(1)->getGenMode(), K_TEX_GEN_SPHERE);
    ASSERT_NE(read->getTexture(2)->getTextureRef(), nullptr);
    EXPECT_FALSE(read->getTexture(2)->getTextureRef()->isMipmapEnabled());

    KMaterial* m0 = read->getMaterial(0);
    EXPECT_EQ(m0->getFX(), mesh->getMaterial(0)->getFX());
    EXPECT_EQ(m0->getZFX(), mesh->getMaterial(0)->getZFX());
    ASSERT_EQ(m0->getTexturesPassNumber(), 3u);
    EXPECT_EQ(m0->getTexturePass(0)->getTexture(), read->getTexture(0));
    EXPECT_EQ(m0->getTexturePass(1)->getTexture(), read->getTexture(2));
    EXPECT_EQ(m0->getTexturePass(1)->getMapChannel(), 1u);
    EXPECT_EQ(m0->getTexturePass(2)->getTexture(), nullptr);
    EXPECT_EQ(read->getMaterial(1)->getFX(), nullptr);

    KArmature* armature = read->getArmature();
    ASSERT_EQ(armature->getBonesNumber(), 5u);
    EXPECT_EQ(armature->getBone(1)->getParent(), armature->getBone(0));
    EXPECT_EQ(armature->getBone(3)->getParent(), armature->getBone(2));
    EXPECT_EQ(armature->getBone(4)->getParent(), armature->getBone(3));
    EXPECT_STREQ(armature->getBone(4)->getName(), "");
    EXPECT_FLOAT_EQ(armature->getBone(3)->getScale().y, 4.0f);

    KSubMesh* small = read->getSubMesh(0);
    EXPECT_EQ(small->getIndicesType(), K_USHORT);
    EXPECT_TRUE(small->isMapChannelExist(1));
    EXPECT_EQ(small->getMapChannelOffset(1), 100u);
    // The green of vertex 7 was set to 2 * 7.
    EXPECT_EQ(small->getColors()[7].g, 14);
    ASSERT_NE(small->getSkinData(), nullptr);
    EXPECT_EQ(small->getSkinData()->getPoint(5)->getBonesNumber(), 3u);
    EXPECT_EQ(small->getDisplay(1)->getMaterial(), read->getMaterial(1));
    EXPECT_EQ(small->getDisplay(1)->getCullMode(), K_CULL_NONE);
    EXPECT_EQ(small->getDisplay(1)->getPrimitiveType(), K_PRIMITIVE_TRIANGLE_STRIP);
    KSubMesh* large = read->getSubMesh(1);
    EXPECT_EQ(large->getIndicesType(), K_UINT);
    EXPECT_EQ(large->getVerticesSize(), 70000u);
    // Repeats the formula of buildRich with the same unsigned wrapping. The last index would come
    // out wrong if the reader cut indices to 16 bits or stopped early.
    EXPECT_EQ(static_cast<unsigned int*>(large->getIndices())[70001], (70001u * 65537u) % 70000u);
    // The -1 written for the foreign material reads back as no material.
    EXPECT_EQ(large->getDisplay(0)->getMaterial(), nullptr);
}

// Loads the same file through the level instead of calling K_loadBinMesh directly, so it also
// covers the way the level picks and runs the mesh loader.
TEST_F(RichMeshTest, MeshLoadsThroughTheLevelsMeshChain)
{
    MeshPtr mesh = newMesh();
    buildRich(mesh.get());
    ASSERT_TRUE(binMeshSave(file("meshs/rich.mesh").c_str(), mesh.get()));
    KMeshRef* ref = level()->loadMesh(file("meshs/rich.mesh").c_str());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 2u);
}

TEST_F(BinMeshTest, ForeignFilesAreRefusedAtTheSignature)
{
    MeshPtr mesh = newMesh();
    buildSmall(mesh.get());
    EXPECT_FALSE(load("<Korvane version=\"3.0\">\n\t<Mesh>\n", mesh.get()));
    expectEmpty(mesh.get());
    // The right letters followed by one more: a signature that merely begins with KMESH is not
    // accepted.
    EXPECT_FALSE(load(Bytes().signature("KMESHX").i32(2).data, mesh.get()));
    std::vector<KLogLine> lines;
    // The capture writes into a local vector, so it is switched off before the assertions, which
    // may leave the test early. A missing file must give exactly one line, a warning that names
    // the path.
    KLog::setCapture(&lines);
    EXPECT_FALSE(K_loadBinMesh(file("meshs/none.mesh").c_str(), mesh.get()));
    KLog::setCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, K_LOG_WARNING);
    EXPECT_EQ(lines[0].text, "Can't read file " + file("meshs/none.mesh"));
}

TEST_F(BinMeshTest, VersionOneTexturesHaveNoMipmapFlagAndMipmap)
{
    ASSERT_TRUE(ktest::writeFile(file("maps/a.tga"), bintest::tgaPixel(1, 2, 3)));
    SmallMesh fields;
    fields.version = 1;
    fields.textureImage = "../maps/a.tga";
    fields.writeMipmap = false;
    MeshPtr mesh = newMesh();
    ASSERT_TRUE(load(encode(fields), mesh.get()));
    KTextureRef* ref = mesh->getTexture(0)->getTextureRef();
    ASSERT_NE(ref, nullptr);
    // With no flag in the file, version 1 textures get mipmaps.
    EXPECT_TRUE(ref->isMipmapEnabled());
    // The stored "../maps/a.tga" is resolved against the mesh's directory, meshs/, and ends up in
    // maps/ beside it.
    EXPECT_EQ(std::string(ref->getFilename()), getGlobalFilename(m_dir.path(), "maps/a.tga"));
    EXPECT_EQ(ref->getWidth(), 1u);

    // Version 2 carries the flag (0 here).
    fields.version = 2;
    fields.writeMipmap = true;
    // The level shares its references, so it is emptied before the same image is loaded with the
    // other mipmap setting.
    m_level->clear();
    ASSERT_TRUE(load(encode(fields), mesh.get()));
    EXPECT_FALSE(mesh->getTexture(0)->getTextureRef()->isMipmapEnabled());
}

TEST_F(BinMeshTest, EveryTruncationFailsAndLeavesTheMeshEmpty)
{
    std::string bytes = encode(SmallMesh());
    MeshPtr mesh = newMesh();
    // The full file must load first; otherwise the failures in the loop would prove nothing about
    // truncation.
    ASSERT_TRUE(load(bytes, mesh.get()));
    // Tries each prefix from zero bytes to one byte short. The mesh is filled again every time, so
    // an empty mesh afterwards is the work of the failed load. A refusal that depends on the cut
    // is reported with its length.
    for (size_t length = 0; length < bytes.size(); length++)
    {
        buildSmall(mesh.get());
        EXPECT_FALSE(load(bytes.substr(0, length), mesh.get())) << length;
        expectEmpty(mesh.get());
    }
}

TEST_F(BinMeshTest, InconsistentCountsAndIndicesAreRefused)
{
    // The largest signed 32-bit value. It is positive, so a check for negative counts lets it
    // through, and multiplied by an element size it no longer fits in 32 bits.
    const int HUGE_COUNT = 0x7fffffff;
    struct Case
    {
        const char* what;
        std::function<void(SmallMesh&)> change;
    };
    // A well-formed name field, refused for its length alone.
    std::string longName = Bytes().name(std::string(256, 'n')).data;
    // Announces two bytes and supplies two letters, so the field has the right size but no zero at
    // its end.
    std::string unterminated = Bytes().i32(2).raw("bb").data;
    // Each entry changes the valid file in one respect. Limits are tested at the first bad value:
    // index 3 with 3 vertices, parent 2 with 2 bones, begin 1 plus size 3 making 4 of 3 indices.
    // In the cycle, bone 0 gets parent 1 while bone 1 keeps parent 0. In the overflow entry, 2 +
    // 0x7fffffff exceeds int, so a reader adding the two as int could see a negative end and
    // accept it.
    const Case cases[] = {
        {"huge range count", [&](SmallMesh& m) { m.rangeCount = HUGE_COUNT; }},
        {"negative range count", [](SmallMesh& m) { m.rangeCount = -1; }},
        {"huge texture count", [&](SmallMesh& m) { m.textureCount = HUGE_COUNT; }},
        {"material count past the file", [](SmallMesh& m) { m.materialCount = 1000; }},
        {"huge pass count", [&](SmallMesh& m) { m.passCount = HUGE_COUNT; }},
        {"armature flag 2", [](SmallMesh& m) { m.armatureFlag = 2; }},
        {"huge bone count", [&](SmallMesh& m) { m.boneCount = HUGE_COUNT; }},
        {"parent past the bones", [](SmallMesh& m) { m.bone1Parent = 2; }},
        {"parent below -1", [](SmallMesh& m) { m.bone1Parent = -2; }},
        {"bone its own parent", [](SmallMesh& m) { m.bone1Parent = 1; }},
        {"parent cycle", [](SmallMesh& m) { m.bone0Parent = 1; }},
        {"bone name of 256 characters", [&](SmallMesh& m) { m.bone1NameField = longName; }},
        {"bone name without its zero byte", [&](SmallMesh& m) { m.bone1NameField = unterminated; }},
        {"huge submesh count", [&](SmallMesh& m) { m.subMeshCount = HUGE_COUNT; }},
        {"huge index count", [&](SmallMesh& m) { m.indexCount = HUGE_COUNT; }},
        {"index type 5", [](SmallMesh& m) { m.indexType = 5; }},
        {"index equal to the vertex count", [](SmallMesh& m) { m.lastIndex = 3; }},
        {"huge vertex count", [&](SmallMesh& m) { m.vertexCount = HUGE_COUNT; }},
        {"negative map channel", [](SmallMesh& m) { m.channelNumber = -1; }},
        {"huge skin point count", [&](SmallMesh& m) { m.pointCount = HUGE_COUNT; }},
        {"skin vertex past the vertices", [](SmallMesh& m) { m.skinVertex = 3; }},
        {"negative skin vertex", [](SmallMesh& m) { m.skinVertex = -1; }},
        {"huge link count", [&](SmallMesh& m) { m.linkCount = HUGE_COUNT; }},
        {"skin bone past the bones", [](SmallMesh& m) { m.skinBone = 2; }},
        {"skin bones without an armature", [](SmallMesh& m) { m.armatureFlag = 0; m.boneCount = 0; }},
        {"huge display count", [&](SmallMesh& m) { m.displayCount = HUGE_COUNT; }},
        {"display past the indices", [](SmallMesh& m) { m.displayBegin = 1; }},
        {"display size past the indices", [](SmallMesh& m) { m.displaySize = 4; }},
        {"negative display begin", [](SmallMesh& m) { m.displayBegin = -1; }},
        {"display overflowing int", [&](SmallMesh& m) { m.displayBegin = 2; m.displaySize = HUGE_COUNT; }},
    };
    MeshPtr mesh = newMesh();
    for (const Case& c : cases)
    {
        // Fresh fields for each case, so that changes do not add up and a refusal can be put down
        // to the entry named in the message.
        SmallMesh fields;
        c.change(fields);
        buildSmall(mesh.get());
        EXPECT_FALSE(load(encode(fields), mesh.get())) << c.what;
        expectEmpty(mesh.get());
    }
}

// Unlike the indices in the test above, a bad material or pass texture index does not refuse the
// file: the link is just left null. With one material and one texture, 1 and 5 are past the end,
// and -1 is what the writer stores for none.
TEST_F(BinMeshTest, OutOfRangeMaterialAndPassTexturesReadAsNone)
{
    SmallMesh fields;
    fields.displayMaterial = 1;
    fields.passTexture = 5;
    MeshPtr mesh = newMesh();
    ASSERT_TRUE(load(encode(fields), mesh.get()));
    EXPECT_EQ(mesh->getSubMesh(0)->getDisplay(0)->getMaterial(), nullptr);
    EXPECT_EQ(mesh->getMaterial(0)->getTexturePass(0)->getTexture(), nullptr);
    fields.displayMaterial = -1;
    fields.passTexture = -1;
    ASSERT_TRUE(load(encode(fields), mesh.get()));
    EXPECT_EQ(mesh->getSubMesh(0)->getDisplay(0)->getMaterial(), nullptr);
}

TEST_F(BinMeshTest, FailedSavesKeepThePreviousFile)
{
    MeshPtr mesh = newMesh();
    buildSmall(mesh.get());
    std::string path = file("meshs/keep.mesh");
    ASSERT_TRUE(binMeshSave(path.c_str(), mesh.get()));
    std::string before = ktest::readFile(path);

    // A name the reader would refuse makes the save fail instead of writing an unreadable file.
    mesh->getArmature()->getBone(0)->setName(std::string(256, 'x').c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(binMeshSave(path.c_str(), mesh.get()));
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_EQ(ktest::readFile(path), before);

    // Restores a valid name, so the next save can fail only because its directory is missing.
    mesh->getArmature()->getBone(0)->setName("a");
    std::string missing = file("nowhere/keep.mesh");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(binMeshSave(missing.c_str(), mesh.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : can't create file " + missing + "\n");

    std::vector<std::string> names;
    ASSERT_TRUE(readDirectory(file("meshs").c_str(), &names, true));
    // Neither failed save may leave a partial or temporary file beside the mesh.
    EXPECT_EQ(names, std::vector<std::string>{"keep.mesh"});
}

// Serves one file from memory, as a mounted package does.
class PackageHook : public KFileOpenHook
{
public:
    PackageHook(const std::string& name, const std::string& bytes) : m_name(name), m_bytes(bytes) {}
    // Answers only for its exact path opened with "rb"; null means the hook does not serve the
    // file. The bytes are put in a scratch file first so that a real KFile can be returned, and
    // that file lies in m_dir, so the hook has to live as long as anything it opened.
    KFile* open(const char* path, const char* mode) override
    {
        if (m_name != path || std::string(mode) != "rb")
            return nullptr;
        std::string copy = m_dir.file("entity");
        if (!ktest::writeFile(copy, m_bytes))
            return nullptr;
        return KStdFile::getNew(copy.c_str(), mode);
    }

private:
    std::string m_name;
    std::string m_bytes;
    ktest::ScratchDir m_dir;
};

TEST_F(BinMeshTest, PackagedFilesReadThroughTheOpenHook)
{
    PackageHook hook("/packaged/meshs/small.mesh", encode(SmallMesh()));
    K_registerFileOpenHook(&hook);
    MeshPtr mesh = newMesh();
    bool read = K_loadBinMesh("/packaged/meshs/small.mesh", mesh.get());
    // The hook is a local object, so it is unregistered before the assertion, which could return
    // from the test and leave a dangling pointer registered.
    K_registerFileOpenHook(nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(mesh->getSubMeshsNumber(), 1u);
}

// Writes the seed corpus of the binary mesh fuzz target (run by hand with
// --gtest_also_run_disabled_tests when the format changes).
TEST_F(RichMeshTest, DISABLED_WriteFuzzSeeds)
{
    std::string corpus = std::string(KORVANE_SOURCE_DIR) + "/tests/fuzz/corpus/binmesh/";
    ASSERT_TRUE(createDirectory(corpus.c_str(), true));
    MeshPtr mesh = newMesh();
    buildSmall(mesh.get());
    ASSERT_TRUE(binMeshSave((corpus + "small.mesh").c_str(), mesh.get()));
    // A cleared mesh gives a seed in which the counts are zero and the optional parts are absent.
    mesh->clear();
    ASSERT_TRUE(binMeshSave((corpus + "empty.mesh").c_str(), mesh.get()));
    // The rich mesh without its large submesh: references, shaders, two rigs, skin, channels.
    buildRich(mesh.get());
    // Drops the 70000 vertices and their indices but keeps the submesh itself, so the seed stays
    // small and still has two submeshes.
    mesh->getSubMesh(1)->clear();
    ASSERT_TRUE(binMeshSave((corpus + "rich.mesh").c_str(), mesh.get()));
    SmallMesh fields;
    fields.version = 1;
    fields.textureImage = "../maps/a.tga";
    fields.writeMipmap = false;
    // Comes from encode because binMeshSave writes version 2; the version 1 layout cannot be
    // produced by saving.
    ASSERT_TRUE(ktest::writeFile(corpus + "version1.mesh", encode(fields)));
}

} // namespace
