// K_importAssimpMeshes and assimpMeshLoad on real public models of every format the importer is
// meant for: what the mesh holds, what is written into the project, and failures.
#include "ImporterFixture.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KDisplay.h"
#include "KKey.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOBone.h"
#include "KOEntity.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTools.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <memory>

using importtest::ImporterFixture;

namespace {

// KMesh objects made with getNew() go back through destroy(), whichever way the test ends.
struct MeshDeleter
{
    void operator()(KMesh* mesh) const { mesh->destroy(); }
};
using MeshPtr = std::unique_ptr<KMesh, MeshDeleter>;

// What the table of models compares. The rows fill these fields by position, so changing their
// order here silently changes the meaning of every row.
struct Counts
{
    // textures counts the slots in the mesh; texturesFound counts those that have a texture
    // reference behind them. A model whose images are absent keeps the first and gets 0 for the
    // second.
    unsigned int subMeshs, vertices, indices, materials, textures, texturesFound;
    int bones; // -1: no armature
    // skinned is the number of sub-meshes with skin data, ranges the number of animation ranges.
    unsigned int skinned, ranges;
};

// Sums up a mesh so that an imported one and one read from disk can be held against the same
// expected row.
Counts countsOf(KMesh* mesh)
{
    // Fields are filled in declaration order; the zeros are the sums that the loops below build
    // up. Bones use -1 for "no armature", to keep that apart from an armature with no bones.
    Counts c = {mesh->getSubMeshsNumber(), 0, 0, mesh->getMaterialsNumber(), mesh->getTexturesNumber(), 0,
                mesh->getArmature() ? (int)mesh->getArmature()->getBonesNumber() : -1, 0,
                mesh->getAnimsRangesNumber()};
    for (unsigned int i = 0; i < mesh->getSubMeshsNumber(); i++)
    {
        c.vertices += mesh->getSubMesh(i)->getVerticesSize();
        c.indices += mesh->getSubMesh(i)->getIndicesSize();
        c.skinned += mesh->getSubMesh(i)->getSkinData() ? 1 : 0;
    }
    for (unsigned int i = 0; i < mesh->getTexturesNumber(); i++)
        c.texturesFound += mesh->getTexture(i)->getTextureRef() ? 1 : 0;
    return c;
}

// Uses EXPECT throughout, so one run reports every field that differs for a model and not just the
// first.
void expectCounts(const Counts& expected, const Counts& actual)
{
    EXPECT_EQ(expected.subMeshs, actual.subMeshs);
    EXPECT_EQ(expected.vertices, actual.vertices);
    EXPECT_EQ(expected.indices, actual.indices);
    EXPECT_EQ(expected.materials, actual.materials);
    EXPECT_EQ(expected.textures, actual.textures);
    EXPECT_EQ(expected.texturesFound, actual.texturesFound);
    EXPECT_EQ(expected.bones, actual.bones);
    EXPECT_EQ(expected.skinned, actual.skinned);
    EXPECT_EQ(expected.ranges, actual.ranges);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Returns the first entity of that name, or null. Names need not be unique in a scene, so the
// optional count tells how many share it.
KOEntity* findEntity(KScene* scene, const std::string& name, unsigned int* count = nullptr)
{
    KOEntity* found = nullptr;
    unsigned int n = 0;
    for (unsigned int i = 0; i < scene->getEntitiesNumber(); i++)
        if (name == scene->getEntityByIndex(i)->getName())
        {
            // Keeps the first match while the loop goes on to count the rest.
            found = found ? found : scene->getEntityByIndex(i);
            n++;
        }
    if (count)
        *count = n;
    return found;
}

} // namespace

class ImportRealFilesTest : public ImporterFixture
{
};

// One row per model: what the importer makes of it, what it writes, and that the written mesh
// reads back the same.
TEST_F(ImportRealFilesTest, ModelsOfEveryFormat)
{
    KTEST_REQUIRE_TESTDATA();
    struct Case
    {
        // Path of the model below the test data directory.
        const char* file;
        Counts counts;
    };
    const Case cases[] = {
        // Quads (primitive types TRIANGLE|POLYGON after triangulation) still give triangles;
        // corners that agree in every attribute are shared (box.obj has no normals: 8 corners).
        {"obj/box.obj", {1, 8, 36, 1, 0, 0, -1, 0, 0}},
        {"obj/cube_usemtl.obj", {3, 28, 36, 3, 0, 0, -1, 0, 0}},
        {"obj/cube_with_vertexcolors.obj", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        // Texture paths written ".\name.jpg" resolve beside the model.
        {"obj/spider.obj", {19, 1599, 4104, 4, 4, 4, -1, 0, 0}},
        {"obj/torch_floor.obj", {1, 32, 48, 1, 0, 0, -1, 0, 0}},
        {"collada/Box.dae", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        // Rigid node animation without skin: no armature, so no armature animation.
        {"collada/BoxAnimated.dae", {2, 332, 516, 2, 0, 0, -1, 0, 0}},
        {"collada/BoxTextured.dae", {1, 24, 36, 1, 1, 1, -1, 0, 0}},
        {"collada/riggedSimple.dae", {1, 96, 564, 1, 0, 0, 5, 1, 1}},
        {"collada/cube_triangulate.dae", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        // assimp gives the merged static scene pseudo-bones, hence skin data.
        {"collada/lights.dae", {1, 180, 180, 1, 0, 0, 6, 1, 0}},
        {"3ds/cube_with_diffuse_texture.3DS", {1, 24, 36, 1, 1, 1, -1, 0, 0}},
        {"3ds/RotatingCube.3DS", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        // Its three textures are not distributed: the slots stay, empty.
        {"3ds/test1.3ds", {9, 274, 324, 3, 3, 0, -1, 0, 0}},
        {"b3d/WusonBlitz.b3d", {1, 2117, 11196, 1, 0, 0, -1, 0, 0}},
        {"b3d/carts_cart.b3d", {1, 38, 84, 1, 1, 1, 2, 1, 1}},
        {"gltf2/Box.gltf", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        // Without a place for them (the editor gives one) embedded textures ("*0") are left out.
        {"gltf2/BoxTextured.glb", {1, 24, 36, 1, 1, 0, -1, 0, 0}},
        {"gltf2/BoxTextured-separate/BoxTextured.gltf", {1, 24, 36, 1, 1, 1, -1, 0, 0}},
        {"gltf2/RiggedSimple.glb", {1, 160, 564, 1, 0, 0, 5, 1, 1}},
        // Morph animation only: no bone channels, no armature.
        {"gltf2/AnimatedMorphCube.gltf", {1, 24, 36, 1, 0, 0, -1, 0, 0}},
        {"stl/triangle.stl", {1, 3, 3, 1, 0, 0, -1, 0, 0}},
        {"stl/Spider_binary.stl", {1, 3806, 4104, 1, 0, 0, -1, 0, 0}},
        {"ply/cube.ply", {1, 8, 36, 1, 0, 0, -1, 0, 0}},
        {"ply/float-color.ply", {1, 3, 3, 1, 0, 0, -1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string source = mesh(c.file);
        // The extension stays in the name, so the folder and the entity of "Box.dae" and
        // "Box.gltf" do not collide in the project the loop fills.
        const std::string name = baseName(source);
        std::string message;
        ASSERT_TRUE(K_importAssimpMeshes(source.c_str(), &message)) << message;

        const std::string meshFile = importDir(name) + "root.mesh";
        // The import must have registered the mesh under the path it wrote, or the level could not
        // find it again by that file name.
        KMeshRef* ref = static_cast<KMeshRef*>(m_level.getMeshManager()->getRefByFilename(meshFile.c_str()));
        ASSERT_NE(nullptr, ref);
        KMesh* imported = ref->getMesh();
        expectCounts(c.counts, countsOf(imported));

        KOEntity* entity = findEntity(m_level.getCurrentScene(), name + ".root");
        ASSERT_NE(nullptr, entity);
        // The entity has to use the reference kept by the mesh manager, not a second copy of the
        // mesh.
        EXPECT_EQ(ref, entity->getMeshRef());

        bool animated = imported->getArmatureAnimRef() != nullptr;
        // The animation file exists exactly when the mesh has an animation reference. A stray
        // file, or a reference with no file behind it, fails here.
        EXPECT_EQ(animated, isFileExist((importDir(name) + "root.kaa").c_str()));

        // Reads the file into a fresh mesh, past the copy the manager holds. As texturesFound is
        // compared too, the texture paths written into the file must resolve again from where it
        // lies.
        MeshPtr reread(KMesh::getNew());
        ASSERT_TRUE(xmlMeshLoad(meshFile.c_str(), reread.get()));
        expectCounts(c.counts, countsOf(reread.get()));
        // The index width is part of the file; equal counts alone would not show a change from 16
        // to 32 bits.
        for (unsigned int i = 0; i < imported->getSubMeshsNumber(); i++)
            EXPECT_EQ(imported->getSubMesh(i)->getIndicesType(), reread->getSubMesh(i)->getIndicesType());
    }
}

TEST_F(ImportRealFilesTest, QuadBoxBecomesOneTriangleDisplay)
{
    KTEST_REQUIRE_TESTDATA();
    KMeshRef* ref = m_level.loadMesh(mesh("obj/box.obj").c_str(), true);
    ASSERT_NE(nullptr, ref);
    KSubMesh* subMesh = ref->getMesh()->getSubMesh(0);
    ASSERT_NE(nullptr, subMesh);
    EXPECT_EQ(K_USHORT, subMesh->getIndicesType());
    // Six quads become 12 triangles, so 36 indices, all drawn by a single display that starts at
    // 0.
    ASSERT_EQ(1u, subMesh->getDisplaysNumber());
    KDisplay* display = subMesh->getDisplay(0);
    EXPECT_EQ(K_PRIMITIVE_TRIANGLES, display->getPrimitiveType());
    EXPECT_EQ(0u, display->getBegin());
    EXPECT_EQ(36u, display->getSize());
    EXPECT_EQ(ref->getMesh()->getMaterial(0), display->getMaterial());
    // The cast relies on the K_USHORT type checked above.
    const unsigned short* indices = static_cast<const unsigned short*>(subMesh->getIndices());
    for (unsigned int i = 0; i < subMesh->getIndicesSize(); i++)
        EXPECT_LT(indices[i], subMesh->getVerticesSize());
}

TEST_F(ImportRealFilesTest, MaterialsAndTexturePasses)
{
    KTEST_REQUIRE_TESTDATA();
    // Kd / Ks / Ns of the .mtl.
    KMeshRef* cube = m_level.loadMesh(mesh("obj/cube_usemtl.obj").c_str(), true);
    ASSERT_NE(nullptr, cube);
    // The material is recognised by its shininess and not by its index. The flag makes sure it was
    // met at all; without it the loop could pass having checked nothing.
    bool sawShiny = false;
    for (unsigned int i = 0; i < cube->getMesh()->getMaterialsNumber(); i++)
    {
        KMaterial* material = cube->getMesh()->getMaterial(i);
        EXPECT_EQ(K_MATERIAL_STANDARD, material->getType());
        if (material->getShininess() == 200.0f)
        {
            sawShiny = true;
            EXPECT_NEAR(0.05f, material->getSpecular().x, 1e-6f);
            EXPECT_EQ(1.0f, material->getDiffuse().x);
        }
    }
    EXPECT_TRUE(sawShiny);

    // A relative COLLADA <init_from>: the diffuse pass samples the PNG beside the model.
    KMeshRef* textured = m_level.loadMesh(mesh("collada/BoxTextured.dae").c_str(), true);
    ASSERT_NE(nullptr, textured);
    KMaterial* material = textured->getMesh()->getMaterial(0);
    // One diffuse texture gives one pass; nothing is added for maps the material does not have.
    ASSERT_EQ(1u, material->getTexturesPassNumber());
    KTexturePass* pass = material->getTexturePass(0);
    EXPECT_EQ(K_TEX_COMBINE_MODULATE, pass->getCombineMode());
    EXPECT_EQ(0u, pass->getMapChannel());
    ASSERT_NE(nullptr, pass->getTexture());
    ASSERT_NE(nullptr, pass->getTexture()->getTextureRef());
    const std::string texture = pass->getTexture()->getTextureRef()->getFilename();
    // Only the end of the path is compared, since the part before it depends on where the test
    // data lies.
    EXPECT_NE(std::string::npos, texture.find("/collada/CesiumLogoFlat.png")) << texture;
    EXPECT_TRUE(isFileExist(texture.c_str())) << texture;
    EXPECT_EQ(K_WRAP_REPEAT, pass->getTexture()->getUWrapMode());

    // Mirrored repeat is not clamp.
    KMeshRef* mirrored = m_level.loadMesh(mesh("gltf2/BoxTextured-separate/BoxTextured.gltf").c_str(), true);
    ASSERT_NE(nullptr, mirrored);
    EXPECT_EQ(K_WRAP_REPEAT, mirrored->getMesh()->getTexture(0)->getUWrapMode());
}

// A specular map alone sits in the second pass behind an empty one; "-clamp on" clamps it.
TEST_F(ImportRealFilesTest, SpecularOnlyMaterialIsPaddedAndClamped)
{
    KTEST_REQUIRE_TESTDATA();
    // The image is copied beside the material file because map_Ks names it without a directory.
    ASSERT_TRUE(ktest::writeFile(m_project.file("shiny.png"), ktest::readFile(mesh("3ds/test.png"))));
    ASSERT_TRUE(ktest::writeFile(m_project.file("shiny.mtl"), "newmtl shiny\nKd 0.5 0.25 1\nmap_Ks -clamp on shiny.png\n"));
    // The third corner, (0, 1, 0) with texture coordinate (0, 1), is the one the coordinate check
    // at the end looks for.
    ASSERT_TRUE(ktest::writeFile(m_project.file("shiny.obj"),
                                 "mtllib shiny.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                 "usemtl shiny\nf 1/1 2/2 3/3\n"));
    KMeshRef* ref = m_level.loadMesh(m_project.file("shiny.obj").c_str(), true);
    ASSERT_NE(nullptr, ref);
    KMesh* m = ref->getMesh();
    ASSERT_EQ(1u, m->getTexturesNumber());
    // Searches for the material that has passes, so the test does not depend on its place in the
    // list.
    KMaterial* material = nullptr;
    for (unsigned int i = 0; i < m->getMaterialsNumber(); i++)
        if (m->getMaterial(i)->getTexturesPassNumber() > 0)
            material = m->getMaterial(i);
    ASSERT_NE(nullptr, material);
    EXPECT_NEAR(0.25f, material->getDiffuse().y, 1e-6f);
    // The second pass is the specular one, so the missing diffuse map must still take up the
    // first. Without that empty pass the specular image would move to index 0 and be taken as the
    // diffuse texture.
    ASSERT_EQ(2u, material->getTexturesPassNumber());
    EXPECT_EQ(nullptr, material->getTexturePass(0)->getTexture());
    EXPECT_EQ(K_TEX_COMBINE_MODULATE, material->getTexturePass(0)->getCombineMode());
    KTexture* texture = material->getTexturePass(1)->getTexture();
    // The pass points to the texture object in the mesh's own list, not to another of the same
    // file.
    ASSERT_EQ(m->getTexture(0), texture);
    ASSERT_NE(nullptr, texture->getTextureRef());
    EXPECT_EQ(K_WRAP_CLAMP, texture->getUWrapMode());
    EXPECT_EQ(K_WRAP_CLAMP, texture->getVWrapMode());
    // (u, 1 - v)
    KSubMesh* subMesh = m->getSubMesh(0);
    ASSERT_TRUE(subMesh->isMapChannelExist(0));
    // The corner at the top had v = 1 in the file, so 1 - v makes it 0. The other two had v = 0
    // and are not looked at here.
    bool sawTop = false;
    for (unsigned int v = 0; v < subMesh->getVerticesSize(); v++)
        if (subMesh->getVertices()[v].z > 0.5f) // (0, 1, 0) turned to Z-up
        {
            sawTop = true;
            EXPECT_FLOAT_EQ(0.0f, subMesh->getTexCoords()[v].y);
        }
    // Fails when no vertex ended up above z = 0.5, which would mean the axes were not turned.
    EXPECT_TRUE(sawTop);
}

TEST_F(ImportRealFilesTest, VertexColoursBecomeBytes)
{
    KTEST_REQUIRE_TESTDATA();
    // The three numbers after each position are the vertex colour, from 0 to 1.
    ASSERT_TRUE(ktest::writeFile(m_project.file("colours.obj"),
                                 "v 0 0 0 0.5 1.0 0.0\nv 1 0 0 0.25 0.0 1.0\nv 0 1 0 1 1 1\nf 1 2 3\n"));
    KMeshRef* ref = m_level.loadMesh(m_project.file("colours.obj").c_str(), true);
    ASSERT_NE(nullptr, ref);
    KSubMesh* subMesh = ref->getMesh()->getSubMesh(0);
    // One colour per vertex: the three corners differ, so none are merged.
    ASSERT_EQ(3u, subMesh->getColorsSize());
    bool sawHalf = false;
    for (unsigned int v = 0; v < 3; v++)
    {
        const KColor& c = subMesh->getColors()[v];
        // Channels are scaled to 255 and rounded: 0.25 * 255 = 63.75 gives 64, and 0.5 * 255 =
        // 127.5 gives 128. The file has no alpha, which becomes 255.
        if (subMesh->getVertices()[v].x > 0.5f)
            EXPECT_EQ(KColor(64, 0, 255, 255), c);
        else if (c.r == 128)
        {
            sawHalf = true;
            EXPECT_EQ(KColor(128, 255, 0, 255), c);
        }
    }
    // With truncation the red of the first vertex would be 127, its branch would never run, and
    // this flag is what would show it.
    EXPECT_TRUE(sawHalf);
}

// ".stl" keeps the file's axes; every other extension turns Y-up into Z-up.
TEST_F(ImportRealFilesTest, AxisFixOnAndOff)
{
    // Both files hold the same triangle, so the STL result serves as the unturned reference for
    // the OBJ one. The last coordinate is 10 because 9 would put the three points on one line and
    // leave a triangle without area.
    const char* stl = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 10\n"
                      "endloop\nendfacet\nendsolid t\n";
    const char* obj = "v 1 2 3\nv 4 5 6\nv 7 8 10\nf 1 2 3\n";
    ASSERT_TRUE(ktest::writeFile(m_project.file("tri.stl"), stl));
    ASSERT_TRUE(ktest::writeFile(m_project.file("tri.obj"), obj));
    KMeshRef* fromStl = m_level.loadMesh(m_project.file("tri.stl").c_str(), true);
    KMeshRef* fromObj = m_level.loadMesh(m_project.file("tri.obj").c_str(), true);
    ASSERT_NE(nullptr, fromStl);
    ASSERT_NE(nullptr, fromObj);
    KSubMesh* a = fromStl->getMesh()->getSubMesh(0);
    KSubMesh* b = fromObj->getMesh()->getSubMesh(0);
    ASSERT_EQ(3u, a->getVerticesSize());
    ASSERT_EQ(3u, b->getVerticesSize());
    for (unsigned int v = 0; v < 3; v++)
    {
        // Comparing by index needs both importers to keep the corners in file order.
        const KVector3& p = a->getVertices()[v];
        const KVector3& q = b->getVertices()[v];
        // Rotating 90 degrees about X: (x, y, z) -> (x, -z, y).
        EXPECT_NEAR(p.x, q.x, 1e-5f);
        // The first corner (1, 2, 3) becomes (1, -3, 2).
        EXPECT_NEAR(-p.z, q.y, 1e-5f);
        EXPECT_NEAR(p.y, q.z, 1e-5f);
    }
    // After the turn the largest z is the largest old y, 8, and the smallest y is minus the
    // largest old z, -10. A box computed before the turn would give 10 and 2.
    EXPECT_NEAR(8.0f, fromObj->getMesh()->getBoundingBox()->max.z, 1e-5f) << "the box follows the turned geometry";
    EXPECT_NEAR(-10.0f, fromObj->getMesh()->getBoundingBox()->min.y, 1e-5f);
}

// Bones from the node tree, skin points and the animation keys against what assimp itself reads.
TEST_F(ImportRealFilesTest, RiggedModelArmatureSkinAndAnimation)
{
    KTEST_REQUIRE_TESTDATA();
    const std::string source = mesh("collada/riggedSimple.dae");
    ASSERT_TRUE(K_importAssimpMeshes(source.c_str()));
    const std::string dir = importDir("riggedSimple.dae");
    KMesh* imported = static_cast<KMeshRef*>(m_level.getMeshManager()->getRefByFilename((dir + "root.mesh").c_str()))->getMesh();
    KArmature* armature = imported->getArmature();
    ASSERT_NE(nullptr, armature);

    // Loads the model a second time with assimp directly, as the reference for the armature, the
    // skin and the keys.
    const aiScene* scene = aiImportFile(source.c_str(), 0);
    ASSERT_NE(nullptr, scene);
    // The call returns the scene to go on with, or null when a step fails, so its result has to
    // replace the old pointer.
    scene = aiApplyPostProcessing(scene, 0x209A89);
    ASSERT_NE(nullptr, scene);

    // Bone 0 is the scene's root node and the only bone without a parent.
    EXPECT_STREQ(scene->mRootNode->mName.C_Str(), armature->getBone(0)->getName());
    EXPECT_EQ(nullptr, armature->getBone(0)->getParent());
    for (unsigned int b = 1; b < armature->getBonesNumber(); b++)
        EXPECT_NE(nullptr, armature->getBone(b)->getParent()) << armature->getBone(b)->getName();

    KSkinData* skin = imported->getSubMesh(0)->getSkinData();
    ASSERT_NE(nullptr, skin);
    EXPECT_GT(skin->getPointsNumber(), 0u);
    // Points must come in strictly rising vertex order, which also rules out two points for one
    // vertex. The first has nothing to be compared with, and its id may itself be 0.
    unsigned int previous = 0;
    for (unsigned int p = 0; p < skin->getPointsNumber(); p++)
    {
        const KSkinPoint* point = skin->getPoint(p);
        if (p > 0)
        {
            EXPECT_GT(point->getVertexId(), previous);
        }
        previous = point->getVertexId();
        float sum = 0.0f;
        for (unsigned int l = 0; l < point->getBonesNumber(); l++)
        {
            // An id past the end would index a bone that does not exist.
            EXPECT_LT(point->getBonesIds()[l], armature->getBonesNumber());
            sum += point->getWeights()[l];
        }
        // A vertex's weights must add up to 1, or skinning would pull it towards the origin or
        // push it away. The tolerance leaves room for rounding in the file.
        EXPECT_NEAR(1.0f, sum, 1e-3f);
    }

    // 2083 ticks at 1000 ticks per second: 124 frames.
    ASSERT_EQ(1u, imported->getAnimsRangesNumber());
    // A single animation starts at frame 0, so its key times need no offset in the comparison
    // further down.
    EXPECT_EQ(0, imported->getAnimRange(0)->start);
    EXPECT_EQ(124, imported->getAnimRange(0)->end);
    KArmatureAnimRef* animRef = imported->getArmatureAnimRef();
    ASSERT_NE(nullptr, animRef);
    EXPECT_EQ(dir + "root.kaa", animRef->getFilename());
    KArmatureAnim* anim = animRef->getArmatureAnim();
    // Every bone has a track, also one that no channel moves, so a bone's id is directly the index
    // of its track.
    ASSERT_EQ(armature->getBonesNumber(), anim->getBonesAnimNumber());

    const aiAnimation* animation = scene->mAnimations[0];
    unsigned int channelsSeen = 0;
    for (unsigned int c = 0; c < animation->mNumChannels; c++)
    {
        const aiNodeAnim* channel = animation->mChannels[c];
        unsigned int id = 0;
        // Channels for nodes that are not in the armature have no track to compare with.
        if (!armature->getBoneId(channel->mNodeName.C_Str(), &id))
            continue;
        channelsSeen++;
        const KObject3dAnim* boneAnim = anim->getBoneAnim(id);
        ASSERT_EQ(channel->mNumRotationKeys, boneAnim->getRotationKeysNumber());
        ASSERT_EQ(channel->mNumPositionKeys, boneAnim->getPositionKeysNumber());
        for (unsigned int k = 0; k < channel->mNumRotationKeys; k++)
        {
            const KKey& key = boneAnim->getRotationKeys()[k];
            const aiQuatKey& source = channel->mRotationKeys[k];
            // The same cut towards zero as the range's end: a key at tick 2083 lands on frame 124,
            // not 125. Rounding here would put the last key outside the range.
            EXPECT_EQ((int)(source.mTime / animation->mTicksPerSecond * 60.0), key.getT());
            const KQuaternion* q = static_cast<const KQuaternion*>(key.getData());
            // Compared component by component, with w last, so the rotation must arrive as assimp
            // gave it.
            EXPECT_EQ(KQuaternion(source.mValue.x, source.mValue.y, source.mValue.z, source.mValue.w), *q);
        }
        for (unsigned int k = 0; k < channel->mNumPositionKeys; k++)
        {
            const KVector3* v = static_cast<const KVector3*>(boneAnim->getPositionKeys()[k].getData());
            // Compared exactly: the key holds the channel's own number with no scaling or axis
            // turn mixed in.
            EXPECT_EQ(channel->mPositionKeys[k].mValue.y, v->y);
        }
    }
    // Without a single matching name the loop above would have compared nothing and still passed.
    EXPECT_GT(channelsSeen, 0u);
    // The reference scene belongs to assimp and is given back through its own call, after the last
    // use of animation, which points into it.
    aiReleaseImport(scene);

    // The written animation reads back with a track per bone.
    KArmatureAnim* reread = KArmatureAnim::getNew();
    EXPECT_TRUE(xmlArmatureAnimLoad((dir + "root.kaa").c_str(), reread));
    EXPECT_EQ(anim->getBonesAnimNumber(), reread->getBonesAnimNumber());
    reread->destroy();
}

TEST_F(ImportRealFilesTest, ImportingTwiceReusesTheFolderAndAddsASecondEntity)
{
    KTEST_REQUIRE_TESTDATA();
    ASSERT_TRUE(K_importAssimpMeshes(mesh("obj/box.obj").c_str()));
    ASSERT_TRUE(K_importAssimpMeshes(mesh("obj/box.obj").c_str()));
    unsigned int count = 0;
    KOEntity* first = findEntity(m_level.getCurrentScene(), "box.obj.root", &count);
    EXPECT_EQ(2u, count);
    ASSERT_NE(nullptr, first);
    // Both entities share one mesh reference, so the second import did not load the mesh anew. The
    // scene starts empty, which makes index 1 the second entity.
    EXPECT_EQ(first->getMeshRef(), m_level.getCurrentScene()->getEntityByIndex(1)->getMeshRef());
    std::vector<std::string> names;
    ASSERT_TRUE(readDirectory((m_project.path() + "/meshs").c_str(), &names));
    // A single folder named after the model, extension included: the second import wrote into the
    // first one's place instead of making a new name.
    EXPECT_EQ(std::vector<std::string>{"box.obj"}, names);
    // The written file is the reference's file as it stands: nothing to reload.
    EXPECT_EQ(0u, m_level.updateModifiedData());
}

// An unreadable file fails loudly, naming the file, and changes nothing in the project. The STL
// facet of two vertices is read by assimp but fails its validation step (which once crashed the
// import when the failed scene was released twice).
TEST_F(ImportRealFilesTest, UnreadableFileIsReported)
{
    // The length is given so that bytes after a null would count too; 17 takes in the 16
    // characters and the literal's closing null.
    ASSERT_TRUE(ktest::writeFile(m_project.file("garbage.xyzmesh"), std::string("\x01\x02 not a model \xff", 17)));
    ASSERT_TRUE(ktest::writeFile(m_project.file("broken.stl"),
                                 "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 1 1 0\n   vertex -1 1 0\n"
                                 "  endloop\n endfacet\nendsolid t\n"));
    // Never written, so this is the case of a path with no file behind it.
    const std::string missing = m_project.file("missing.obj");
    for (const std::string& path : {m_project.file("garbage.xyzmesh"), m_project.file("broken.stl"), missing})
    {
        SCOPED_TRACE(path);
        // Cleared for each path, so an error logged for one file cannot stand in for the next.
        m_log.clear();
        std::string message;
        EXPECT_FALSE(K_importAssimpMeshes(path.c_str(), &message));
        EXPECT_NE(std::string::npos, message.find(path)) << message;
        EXPECT_TRUE(logged(K_LOG_ERROR, path));
        // No folder may be left behind: the project must be untouched until the model has been
        // read.
        EXPECT_FALSE(isDirectory((m_project.path() + "/meshs").c_str()));
        EXPECT_EQ(0u, m_level.getCurrentScene()->getEntitiesNumber());

        // The direct loader reports failure by returning false. The target mesh remains the
        // caller's, who still has to destroy it.
        KMesh* target = KMesh::getNew();
        EXPECT_FALSE(assimpMeshLoad(path.c_str(), target));
        target->destroy();
        EXPECT_EQ(nullptr, m_level.loadMesh(path.c_str(), true));
    }
}

TEST_F(ImportRealFilesTest, TargetFolderThatCannotBeMadeIsReported)
{
    KTEST_REQUIRE_TESTDATA();
    // The working directory is a file, so nothing can be created under it.
    ASSERT_TRUE(ktest::writeFile(m_project.file("plain"), "x"));
    // Lives on this test's stack, so the engine must not keep the pointer beyond the test.
    importtest::ProjectSystemContext notADirectory(m_project.file("plain"));
    KEngine::getInstance()->setSystemContext(&notADirectory);
    const std::string source = mesh("obj/box.obj");
    std::string message;
    // Checked with EXPECT, not ASSERT: a failed ASSERT would return at once, skip the line that
    // puts m_system back and leave the engine with a dangling pointer.
    EXPECT_FALSE(K_importAssimpMeshes(source.c_str(), &message));
    KEngine::getInstance()->setSystemContext(&m_system);
    EXPECT_EQ("impossible to import " + source, message);
    EXPECT_TRUE(logged(K_LOG_ERROR, "impossible to import " + source));
    // The model itself can be read; the missing folder alone has to stop the import before it adds
    // an entity.
    EXPECT_EQ(0u, m_level.getCurrentScene()->getEntitiesNumber());
}

// Only lines: nothing to import, so no entity and no file, yet no failure.
TEST_F(ImportRealFilesTest, FileWithoutTrianglesAddsNothing)
{
    // The "l" element makes a polyline through the three points, so assimp has a mesh to return
    // but none made of triangles.
    ASSERT_TRUE(ktest::writeFile(m_project.file("lines.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n"));
    EXPECT_TRUE(K_importAssimpMeshes(m_project.file("lines.obj").c_str()));
    EXPECT_EQ(0u, m_level.getCurrentScene()->getEntitiesNumber());
    EXPECT_FALSE(isFileExist((importDir("lines.obj") + "root.mesh").c_str()));
}

// Faces share their corners: a grid of 10 x 4 quads (two triangles each, written with their own
// corners as the import benchmark's grid is) keeps one vertex per grid point, 11 x 5.
TEST_F(ImportRealFilesTest, GridTrianglesShareTheirVertices)
{
    std::string obj;
    // Both limits are inclusive: 10 x 4 quads need 11 x 5 = 55 points.
    for (int y = 0; y <= 4; y++)
        for (int x = 0; x <= 10; x++)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 10; x++)
        {
            // OBJ indices start at 1 and a row holds 11 points. The first quad is a = 1, b = 2, c
            // = 12, d = 13; the last has a = 3 * 11 + 9 + 1 = 43 and d = 55, the last point.
            int a = y * 11 + x + 1, b = a + 1, c = a + 11, d = c + 1;
            // Both triangles of a quad use the diagonal a-d and run in the same direction, so they
            // face the same way.
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\n";
            obj += "f " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
        }
    ASSERT_TRUE(ktest::writeFile(m_project.file("grid.obj"), obj));
    ASSERT_TRUE(K_importAssimpMeshes(m_project.file("grid.obj").c_str()));
    // Counts what was written to disk, so the sharing has to last through the file as well.
    MeshPtr reread(KMesh::getNew());
    ASSERT_TRUE(xmlMeshLoad((importDir("grid.obj") + "root.mesh").c_str(), reread.get()));
    Counts counts = countsOf(reread.get());
    // 40 quads of two triangles have 40 * 2 * 3 = 240 corners. Without sharing there would be 240
    // vertices as well.
    EXPECT_EQ(55u, counts.vertices);
    EXPECT_EQ(240u, counts.indices);
}
