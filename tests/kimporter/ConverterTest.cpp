// KAssimpConverter on assimp scenes built in the test, where every value is known: the timeline
// of several animations, index widths at the 16-bit limit, normals under a non-uniform scale,
// skinning with and without normals, and the triangle-mesh rule.
#include "ImporterFixture.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KAssimpConverter.h"
#include "KKey.h"
#include "KMesh.h"
#include "KObject3dAnim.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"

#include <assimp/scene.h>

#include <climits>
#include <cmath>
#include <memory>

using importtest::ImporterFixture;

namespace {

// Lets unique_ptr release a KMesh through destroy(), also when a failed ASSERT leaves the test
// early.
struct MeshDeleter
{
    void operator()(KMesh* mesh) const { mesh->destroy(); }
};
using MeshPtr = std::unique_ptr<KMesh, MeshDeleter>;

// A mesh of the given vertices (x = index, y = 0, z = 0 unless set later) and faces.
aiMesh* newMesh(unsigned int verticesNumber, const std::vector<std::vector<unsigned int>>& faces)
{
    // The mesh and its arrays come from new and new[] because assimp's own destructors free them
    // that way. The caller hands the result to a Scene, which becomes its owner.
    aiMesh* mesh = new aiMesh();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = verticesNumber;
    mesh->mVertices = new aiVector3D[verticesNumber];
    for (unsigned int v = 0; v < verticesNumber; v++)
        mesh->mVertices[v] = aiVector3D((float)v, 0.0f, 0.0f);
    mesh->mNumFaces = (unsigned int)faces.size();
    // With no faces this is an array of length zero, which is valid; the "empty" mesh of the
    // triangle rule test depends on it.
    mesh->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); f++)
    {
        mesh->mFaces[f].mNumIndices = (unsigned int)faces[f].size();
        // Each aiFace frees its own index array, so no two faces may share one.
        mesh->mFaces[f].mIndices = new unsigned int[faces[f].size()];
        for (size_t i = 0; i < faces[f].size(); i++)
            mesh->mFaces[f].mIndices[i] = faces[f][i];
    }
    return mesh;
}

// A scene whose root node "root" holds the meshes; released with the object.
struct Scene
{
    // Takes ownership of the meshes: aiScene's destructor deletes them along with the nodes,
    // materials and animations hung on it later. A mesh must therefore go into one Scene only, and
    // a test must not delete it.
    explicit Scene(std::vector<aiMesh*> meshes)
    {
        scene.mRootNode = new aiNode("root");
        scene.mNumMeshes = (unsigned int)meshes.size();
        scene.mMeshes = new aiMesh*[meshes.size()];
        scene.mRootNode->mNumMeshes = scene.mNumMeshes;
        scene.mRootNode->mMeshes = new unsigned int[meshes.size()];
        for (size_t i = 0; i < meshes.size(); i++)
        {
            scene.mMeshes[i] = meshes[i];
            // A node refers to meshes by their index in the scene's list, not by pointer.
            scene.mRootNode->mMeshes[i] = (unsigned int)i;
        }
        // The meshes leave mMaterialIndex at its default of 0, so one material must exist for that
        // index to be valid.
        scene.mNumMaterials = 1;
        scene.mMaterials = new aiMaterial*[1];
        scene.mMaterials[0] = new aiMaterial();
    }
    aiScene scene;
};

// Weights are pairs of vertex index and influence. The offset matrix stays identity unless the
// test sets it, which means the bone's space is the mesh's space at rest.
aiBone* newBone(const char* name, std::vector<std::pair<unsigned int, float>> weights)
{
    aiBone* bone = new aiBone();
    bone->mName = aiString(name);
    bone->mNumWeights = (unsigned int)weights.size();
    bone->mWeights = new aiVertexWeight[weights.size()];
    for (size_t i = 0; i < weights.size(); i++)
        bone->mWeights[i] = aiVertexWeight(weights[i].first, weights[i].second);
    return bone;
}

// The mesh takes over the bones and frees them with itself.
void setBones(aiMesh* mesh, std::vector<aiBone*> bones)
{
    mesh->mNumBones = (unsigned int)bones.size();
    mesh->mBones = new aiBone*[bones.size()];
    for (size_t i = 0; i < bones.size(); i++)
        mesh->mBones[i] = bones[i];
}

float dot(const KVector3& a, const KVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

class ConverterTest : public ImporterFixture
{
};

TEST_F(ConverterTest, FramesOnTheSixtyFpsTimeline)
{
    // The frame is ticks / rate * 60, cut to an integer: 24 / 24 * 60 = 60, and 2083 / 1000 * 60 =
    // 124.98, which gives 124.
    EXPECT_EQ(60, KAssimpConverter::getFrame(24.0, 24.0));
    EXPECT_EQ(124, KAssimpConverter::getFrame(2083.0, 1000.0));
    EXPECT_EQ(181, KAssimpConverter::getFrame(181.0, 0.0)) << "no rate: ticks are frames";
    EXPECT_EQ(-1, KAssimpConverter::getFrame(-1.9, 0.0)) << "toward zero";
    // Converting a double that does not fit an int is undefined in C++, so huge times must be
    // clamped and NaN mapped to 0 before the cast.
    EXPECT_EQ(INT_MAX, KAssimpConverter::getFrame(1e300, 1.0));
    EXPECT_EQ(0, KAssimpConverter::getFrame(NAN, 1.0));
}

TEST_F(ConverterTest, IndexWidthFollowsTheVertexCount)
{
    // The choice goes by the number of vertices, not by the highest index. With 65536 vertices the
    // highest index is 65535, which would still fit 16 bits, yet the wide type is used.
    EXPECT_EQ(K_USHORT, KAssimpConverter::getIndicesTypeFor(65535));
    EXPECT_EQ(K_UINT, KAssimpConverter::getIndicesTypeFor(65536));
    for (unsigned int count : {65535u, 65536u})
    {
        SCOPED_TRACE(count);
        // One triangle that uses the last vertex, so the largest index the mesh can hold has to
        // pass through the chosen type unharmed.
        Scene s({newMesh(count, {{0, 1, count - 1}})});
        MeshPtr mesh(KMesh::getNew());
        KAssimpConverter(&s.scene, "", false).convert(mesh.get(), "anim.kaa");
        ASSERT_EQ(1u, mesh->getSubMeshsNumber());
        KSubMesh* subMesh = mesh->getSubMesh(0);
        ASSERT_EQ(3u, subMesh->getIndicesSize());
        if (count == 65535)
        {
            // The type has to be asserted before the cast below, since getIndices() gives an
            // untyped pointer.
            ASSERT_EQ(K_USHORT, subMesh->getIndicesType());
            EXPECT_EQ(65534, static_cast<unsigned short*>(subMesh->getIndices())[2]);
        }
        else
        {
            ASSERT_EQ(K_UINT, subMesh->getIndicesType());
            EXPECT_EQ(65535u, static_cast<unsigned int*>(subMesh->getIndices())[2]);
        }
    }
}

// assimp 5.2.5 leaves POLYGON among the types of a triangulated mesh: the faces decide.
TEST_F(ConverterTest, TriangleMeshesAreTakenByTheirFaces)
{
    // A quad cut along its 0-2 diagonal, as triangulation would leave it.
    aiMesh* triangulated = newMesh(4, {{0, 1, 2}, {0, 2, 3}});
    triangulated->mPrimitiveTypes = aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON;
    aiMesh* quad = newMesh(4, {{0, 1, 2, 3}});
    quad->mPrimitiveTypes = aiPrimitiveType_POLYGON;
    aiMesh* lines = newMesh(2, {{0, 1}});
    lines->mPrimitiveTypes = aiPrimitiveType_LINE;
    // Its primitive type says TRIANGLE, as newMesh sets it, but with no face there is nothing to
    // take.
    aiMesh* empty = newMesh(3, {});
    EXPECT_TRUE(KAssimpConverter::isTriangleMesh(triangulated));
    EXPECT_FALSE(KAssimpConverter::isTriangleMesh(quad));
    EXPECT_FALSE(KAssimpConverter::isTriangleMesh(lines));
    EXPECT_FALSE(KAssimpConverter::isTriangleMesh(empty));

    // The usable mesh is second in the list, so the sub-mesh index and the scene's mesh index
    // differ. The 6 indices, two triangles of three, show that it was the triangulated mesh that
    // came through.
    Scene s({quad, triangulated, lines, empty});
    MeshPtr mesh(KMesh::getNew());
    KAssimpConverter(&s.scene, "", true).convert(mesh.get(), "anim.kaa");
    ASSERT_EQ(1u, mesh->getSubMeshsNumber());
    EXPECT_EQ(6u, mesh->getSubMesh(0)->getIndicesSize());
    EXPECT_EQ(nullptr, mesh->getArmature()) << "a static model keeps no armature";
}

// A node scaled (2, 1, 1): positions stretch, normals stay perpendicular to the stretched
// surface, tangents stay in it.
TEST_F(ConverterTest, NormalsSurviveNonUniformScale)
{
    aiMesh* triangle = newMesh(3, {{0, 1, 2}});
    triangle->mVertices[0] = aiVector3D(1, 0, 0);
    triangle->mVertices[1] = aiVector3D(0, 1, 0);
    triangle->mVertices[2] = aiVector3D(0, 1, 1);
    triangle->mNormals = new aiVector3D[3];
    triangle->mTangents = new aiVector3D[3];
    // Makes (r, r, 0) unit length, so the length checks below test the converter and not the
    // input.
    const float r = 1.0f / std::sqrt(2.0f);
    for (unsigned int v = 0; v < 3; v++)
    {
        triangle->mNormals[v] = aiVector3D(r, r, 0); // plane x + y = 1
        triangle->mTangents[v] = aiVector3D(-r, r, 0);
    }
    Scene s({triangle});
    // Normals need the inverse transpose of the node's matrix. Here (r, r, 0) becomes (r/2, r, 0),
    // about (0.447, 0.894, 0) once normalised, and its dot product with the stretched edge (-2, 1,
    // 0) is 0. Scaling the normal like a position would give about (0.894, 0.447, 0) and a dot
    // product far from 0.
    aiMatrix4x4::Scaling(aiVector3D(2, 1, 1), s.scene.mRootNode->mTransformation);
    MeshPtr mesh(KMesh::getNew());
    KAssimpConverter(&s.scene, "", false).convert(mesh.get(), "anim.kaa");
    KSubMesh* subMesh = mesh->getSubMesh(0);
    ASSERT_NE(nullptr, subMesh);
    ASSERT_NE(nullptr, subMesh->getNormals());
    ASSERT_NE(nullptr, subMesh->getTangents());
    const KVector3* p = subMesh->getVertices();
    EXPECT_FLOAT_EQ(2.0f, p[0].x);
    // Two edges that are not parallel span the triangle's plane; a normal perpendicular to both is
    // perpendicular to the surface.
    const KVector3 edgeA = p[1] - p[0];
    const KVector3 edgeB = p[2] - p[1];
    for (unsigned int v = 0; v < 3; v++)
    {
        const KVector3& n = subMesh->getNormals()[v];
        const KVector3& t = subMesh->getTangents()[v];
        EXPECT_NEAR(0.0f, dot(n, edgeA), 1e-5f);
        EXPECT_NEAR(0.0f, dot(n, edgeB), 1e-5f);
        EXPECT_NEAR(1.0f, dot(n, n), 1e-5f);
        // The tangent is scaled like a position: (-r, r, 0) becomes about (-0.894, 0.447, 0). That
        // stays at right angles to the normal, as -0.4 + 0.4 = 0.
        EXPECT_NEAR(0.0f, dot(n, t), 1e-5f);
        EXPECT_NEAR(1.0f, dot(t, t), 1e-5f);
    }
}

// Skinning rebuilds influenced vertices from the bones' weighted transforms; a mesh without
// normals is skinned without touching (or inventing) normals.
TEST_F(ConverterTest, SkinningWithAndWithoutNormals)
{
    for (bool withNormals : {true, false})
    {
        SCOPED_TRACE(withNormals);
        aiMesh* triangle = newMesh(3, {{0, 1, 2}});
        if (withNormals)
        {
            triangle->mNormals = new aiVector3D[3];
            for (unsigned int v = 0; v < 3; v++)
                triangle->mNormals[v] = aiVector3D(0, 0, 1);
        }
        // Vertex 1 shared half and half; vertex 0 on "a" only; vertex 2 unweighted.
        setBones(triangle, {newBone("a", {{0, 1.0f}, {1, 0.5f}}), newBone("b", {{1, 0.5f}}), newBone("ghost", {{2, 1.0f}})});
        Scene s({triangle});
        // Nodes exist for "a" and "b" only. "ghost" names no node, so its weight on vertex 2 has
        // no bone to go to.
        s.scene.mRootNode->mNumChildren = 2;
        s.scene.mRootNode->mChildren = new aiNode*[2];
        const char* names[2] = {"a", "b"};
        for (unsigned int i = 0; i < 2; i++)
        {
            aiNode* child = new aiNode(names[i]);
            child->mParent = s.scene.mRootNode;
            s.scene.mRootNode->mChildren[i] = child;
        }
        // Bone "b" sits 10 along Z; its offset takes vertices into its space.
        aiMatrix4x4::Translation(aiVector3D(0, 0, 10), s.scene.mRootNode->mChildren[1]->mTransformation);
        // The offset undoes the node's translation. Vertex 1 goes through "b" from z 0 to -10 and
        // back to 0, so both halves of its blend agree on (1, 0, 0).
        aiMatrix4x4::Translation(aiVector3D(0, 0, -10), triangle->mBones[1]->mOffsetMatrix);

        MeshPtr mesh(KMesh::getNew());
        KAssimpConverter(&s.scene, "", false).convert(mesh.get(), "anim.kaa");
        ASSERT_NE(nullptr, mesh->getArmature());
        // Every node becomes a bone, the unskinned root included: "root" is 0, "a" is 1 and "b" is
        // 2. The ids checked below follow from that order.
        EXPECT_EQ(3u, mesh->getArmature()->getBonesNumber());
        KSubMesh* subMesh = mesh->getSubMesh(0);
        KSkinData* skin = subMesh->getSkinData();
        ASSERT_NE(nullptr, skin);
        // Points exist for vertices 0 and 1 only; vertex 2 was held by "ghost" alone and gets
        // none.
        ASSERT_EQ(2u, skin->getPointsNumber()) << "the unknown bone is skipped";
        const KSkinPoint* shared = skin->getPoint(1);
        EXPECT_EQ(1u, shared->getVertexId());
        ASSERT_EQ(2u, shared->getBonesNumber());
        EXPECT_EQ(1, shared->getBonesIds()[0]);
        EXPECT_EQ(2, shared->getBonesIds()[1]);
        EXPECT_FLOAT_EQ(0.5f, shared->getWeights()[1]);
        // At rest the bones give the vertices back where they were.
        EXPECT_NEAR(1.0f, subMesh->getVertices()[1].x, 1e-5f);
        // A lost offset would leave z at 0.5 * 10 = 5, and a lost node transform at -5.
        EXPECT_NEAR(0.0f, subMesh->getVertices()[1].z, 1e-5f);
        if (withNormals)
            EXPECT_NEAR(1.0f, subMesh->getNormals()[1].z, 1e-5f);
        else
            EXPECT_EQ(nullptr, subMesh->getNormals());
    }
}

// Two one-second animations at 24 ticks per second lie end to end: 0-60, then 61-121, their keys
// one after the other in the bone's lists.
TEST_F(ConverterTest, AnimationsLaidEndToEnd)
{
    aiMesh* triangle = newMesh(3, {{0, 1, 2}});
    // The bone carries the root node's name, so the armature needs no further nodes and its
    // animation track is bone 0.
    setBones(triangle, {newBone("root", {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}})});
    Scene s({triangle});
    s.scene.mNumAnimations = 2;
    s.scene.mAnimations = new aiAnimation*[2];
    for (unsigned int a = 0; a < 2; a++)
    {
        aiAnimation* animation = new aiAnimation();
        // 24 ticks at 24 per second last 60 frames. A range includes its last frame, so the second
        // one starts at 60 + 1 = 61 and ends at 61 + 60 = 121.
        animation->mDuration = 24.0;
        animation->mTicksPerSecond = 24.0;
        animation->mNumChannels = 2;
        animation->mChannels = new aiNodeAnim*[2];
        for (unsigned int c = 0; c < 2; c++)
        {
            aiNodeAnim* channel = new aiNodeAnim();
            // The second channel matches no bone. Its keys must be dropped, or the key counts
            // checked below would grow.
            channel->mNodeName = aiString(c == 0 ? "root" : "not a bone");
            channel->mNumPositionKeys = 2;
            channel->mPositionKeys = new aiVectorKey[2];
            // The x value is the animation's number, which later tells whose key landed in which
            // place.
            channel->mPositionKeys[0] = aiVectorKey(0.0, aiVector3D((float)a, 0, 0));
            channel->mPositionKeys[1] = aiVectorKey(24.0, aiVector3D((float)a, 1, 0));
            channel->mNumRotationKeys = 1;
            channel->mRotationKeys = new aiQuatKey[1];
            channel->mRotationKeys[0] = aiQuatKey(12.0, aiQuaternion(0.5f, 0.1f, 0.2f, 0.3f)); // (w, x, y, z)
            channel->mNumScalingKeys = 1;
            channel->mScalingKeys = new aiVectorKey[1];
            channel->mScalingKeys[0] = aiVectorKey(6.0, aiVector3D(2, 2, 2));
            animation->mChannels[c] = channel;
        }
        s.scene.mAnimations[a] = animation;
    }

    MeshPtr mesh(KMesh::getNew());
    KAssimpConverter(&s.scene, "", false).convert(mesh.get(), "/scratch/walk.kaa");
    ASSERT_EQ(2u, mesh->getAnimsRangesNumber());
    EXPECT_EQ(0, mesh->getAnimRange(0)->start);
    EXPECT_EQ(60, mesh->getAnimRange(0)->end);
    EXPECT_EQ(61, mesh->getAnimRange(1)->start);
    EXPECT_EQ(121, mesh->getAnimRange(1)->end);

    KArmatureAnimRef* ref = mesh->getArmatureAnimRef();
    ASSERT_NE(nullptr, ref);
    // The name passed to convert() becomes the reference's file name, and the level's animation
    // manager finds it under that name.
    EXPECT_STREQ("/scratch/walk.kaa", ref->getFilename());
    EXPECT_EQ(ref, m_level.getArmatureAnimManager()->getRefByFilename("/scratch/walk.kaa"));
    const KObject3dAnim* bone = ref->getArmatureAnim()->getBoneAnim(0);
    ASSERT_NE(nullptr, bone);
    // Two keys from each of the two animations.
    ASSERT_EQ(4u, bone->getPositionKeysNumber());
    const int times[4] = {0, 60, 61, 121};
    for (unsigned int k = 0; k < 4; k++)
    {
        EXPECT_EQ(times[k], bone->getPositionKeys()[k].getT());
        EXPECT_FLOAT_EQ(k < 2 ? 0.0f : 1.0f, static_cast<const KVector3*>(bone->getPositionKeys()[k].getData())->x);
    }
    ASSERT_EQ(2u, bone->getRotationKeysNumber());
    // Tick 12 is frame 30, and the second animation adds its start: 61 + 30 = 91. The scaling key
    // at tick 6 is frame 15, hence 61 + 15 = 76.
    EXPECT_EQ(30, bone->getRotationKeys()[0].getT());
    EXPECT_EQ(91, bone->getRotationKeys()[1].getT());
    // aiQuaternion takes w first while KQuaternion takes it last, so the components must be
    // matched by name. The value is not of unit length, so a conversion that normalised it would
    // give other numbers.
    EXPECT_EQ(KQuaternion(0.1f, 0.2f, 0.3f, 0.5f), *static_cast<const KQuaternion*>(bone->getRotationKeys()[1].getData()));
    ASSERT_EQ(2u, bone->getScaleKeysNumber());
    EXPECT_EQ(76, bone->getScaleKeys()[1].getT());

    // Converting again reuses the level's reference of that name.
    MeshPtr again(KMesh::getNew());
    KAssimpConverter(&s.scene, "", false).convert(again.get(), "/scratch/walk.kaa");
    EXPECT_EQ(ref, again->getArmatureAnimRef());
    // Both meshes point to one animation reference; a second one under the same name would give
    // two owners of one file.
    EXPECT_EQ(1u, m_level.getArmatureAnimManager()->getRefsNumber());
}
