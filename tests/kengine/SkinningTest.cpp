// Software skinning of a two-bone mesh against positions worked out by hand, and the guards
// that keep hostile skin tables inside the arrays.
#include <gtest/gtest.h>

#include <vector>

#include "KArmature.h"
#include "KMeshTools.h"
#include "KOBone.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KVector3.h"

namespace {

void expectNear(const KVector3& actual, const KVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

void setLinks(KSkinPoint* point, unsigned int vertex, const std::vector<std::pair<unsigned short, float>>& links)
{
    point->setVertexId(vertex);
    point->allocateBonesLinks((unsigned int)links.size());
    for (size_t k = 0; k < links.size(); k++)
    {
        point->getBonesIds()[k] = links[k].first;
        point->getWeights()[k] = links[k].second;
    }
}

// A root bone at the origin and a tip bone 2 up its Z axis, rest pose stored; then the root
// moves by (5, 0, 0) and the tip turns 90 degrees about its Z axis.
//
// By hand: skin(root) = T(5, 0, 0); skin(tip) = T(5, 0, 0) · T(0, 0, 2) · Rz(90) · T(0, 0, -2).
//   vertex 0 (1, 0, 0), root only:        (6, 0, 0)
//   vertex 1 (1, 0, 2), tip only:         (1, 0, 2) → (1, 0, 0) → (0, 1, 0) → (5, 1, 2)
//   vertex 2 (1, 0, 1), half and half:    0.5 (6, 0, 1) + 0.5 (5, 1, 1) = (5.5, 0.5, 1)
//   vertex 3 (7, 7, 7), no skin point:    unchanged
// Normals (1, 0, 0) turn with the rotation part only: (1, 0, 0), (0, 1, 0), (0.5, 0.5, 0) (not
// renormalised); tangent (0, 1, 0) of vertex 1 becomes (-1, 0, 0).
class TwoBoneSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_armature.allocBones(2);
        m_root = m_armature.addNewBone();
        m_tip = m_armature.addNewBone();
        m_tip->linkTo(m_root);
        m_tip->setPosition(KVector3(0, 0, 2));
        m_armature.constructBonesInversePoseMatrix();

        m_root->setPosition(KVector3(5, 0, 0));
        m_tip->setAxisAngleRotation(KVector3(0, 0, 1), 90.0f);
        m_armature.processBonesLinking();
        m_armature.updateBonesSkinMatrix();

        KSkinPoint* points = m_skin.allocPoints(3);
        setLinks(&points[0], 0, {{0, 1.0f}});
        setLinks(&points[1], 1, {{1, 1.0f}});
        setLinks(&points[2], 2, {{0, 0.5f}, {1, 0.5f}});
    }

    void skin()
    {
        computeSkinning(&m_armature, &m_skin, m_vertices.data(), m_normals.data(), m_tangents.data(),
                        m_outVertices.data(), m_outNormals.data(), m_outTangents.data(), 4);
    }

    KArmature m_armature;
    KOBone* m_root = nullptr;
    KOBone* m_tip = nullptr;
    KSkinData m_skin;
    std::vector<KVector3> m_vertices{{1, 0, 0}, {1, 0, 2}, {1, 0, 1}, {7, 7, 7}};
    std::vector<KVector3> m_normals{4, KVector3(1, 0, 0)};
    std::vector<KVector3> m_tangents{4, KVector3(0, 1, 0)};
    // Output buffers start dirty, as a renderer's reused buffers do.
    std::vector<KVector3> m_outVertices{4, KVector3(-99, -99, -99)};
    std::vector<KVector3> m_outNormals{4, KVector3(-99, -99, -99)};
    std::vector<KVector3> m_outTangents{4, KVector3(-99, -99, -99)};
};

} // namespace

TEST_F(TwoBoneSkin, PositionsNormalsAndTangentsMatchTheHandComputedPose)
{
    skin();
    expectNear(m_outVertices[0], KVector3(6, 0, 0));
    expectNear(m_outVertices[1], KVector3(5, 1, 2));
    expectNear(m_outVertices[2], KVector3(5.5f, 0.5f, 1));
    expectNear(m_outVertices[3], KVector3(7, 7, 7));
    expectNear(m_outNormals[0], KVector3(1, 0, 0));
    expectNear(m_outNormals[1], KVector3(0, 1, 0));
    expectNear(m_outNormals[2], KVector3(0.5f, 0.5f, 0));
    expectNear(m_outNormals[3], KVector3(1, 0, 0));
    expectNear(m_outTangents[1], KVector3(-1, 0, 0));
}

TEST_F(TwoBoneSkin, SkinningInPlace)
{
    computeSkinning(&m_armature, &m_skin, m_vertices.data(), m_normals.data(), nullptr, m_vertices.data(),
                    m_normals.data(), nullptr, 4);
    expectNear(m_vertices[1], KVector3(5, 1, 2));
    expectNear(m_vertices[2], KVector3(5.5f, 0.5f, 1));
    expectNear(m_vertices[3], KVector3(7, 7, 7));
    expectNear(m_normals[1], KVector3(0, 1, 0));
}

TEST_F(TwoBoneSkin, RestPoseLeavesTheMeshAsItIs)
{
    m_root->setPosition(KVector3(0, 0, 0));
    m_tip->setRotation(KQuaternion());
    m_armature.processBonesLinking();
    m_armature.updateBonesSkinMatrix();
    skin();
    for (size_t i = 0; i < 4; i++)
        expectNear(m_outVertices[i], m_vertices[i]);
}

// Points out of order, a point past the arrays, a link to a bone the armature lacks and a point
// with no links: every vertex is still written once, nothing outside the arrays.
TEST_F(TwoBoneSkin, HostileSkinTablesStayInsideTheArrays)
{
    KSkinPoint* points = m_skin.allocPoints(5);
    setLinks(&points[0], 2, {{0, 0.5f}, {1, 0.5f}});
    setLinks(&points[1], 0, {{0, 1.0f}, {7, 1.0f}}); // bone 7 does not exist: skipped
    setLinks(&points[2], 4000000, {{0, 1.0f}});      // no such vertex
    setLinks(&points[3], 3, {{9, 1.0f}});            // no usable link: copied
    setLinks(&points[4], 1, {});
    skin();
    expectNear(m_outVertices[0], KVector3(6, 0, 0));
    expectNear(m_outVertices[1], KVector3(1, 0, 2));
    expectNear(m_outVertices[2], KVector3(5.5f, 0.5f, 1));
    expectNear(m_outVertices[3], KVector3(7, 7, 7));
    expectNear(m_outNormals[1], KVector3(1, 0, 0));
}

TEST_F(TwoBoneSkin, ManyLinksAndMissingOptionalArrays)
{
    // Six links (stored outside the point) spread over both bones: 4/6 root, 2/6 tip.
    KSkinPoint* points = m_skin.allocPoints(1);
    std::vector<std::pair<unsigned short, float>> links;
    for (int k = 0; k < 6; k++)
        links.push_back({(unsigned short)(k < 4 ? 0 : 1), 1.0f / 6.0f});
    setLinks(&points[0], 1, links);
    computeSkinning(&m_armature, &m_skin, m_vertices.data(), nullptr, nullptr, m_outVertices.data(),
                    m_outNormals.data(), nullptr, 4);
    // root: (6, 0, 2); tip: (5, 1, 2).
    expectNear(m_outVertices[1], KVector3(6 * 4 / 6.0f + 5 * 2 / 6.0f, 2 / 6.0f, 2));
    expectNear(m_outVertices[0], KVector3(1, 0, 0));
    // No input normals: the normal output is left alone.
    expectNear(m_outNormals[0], KVector3(-99, -99, -99));

    // Without skin data or armature the vertices are copied.
    computeSkinning(nullptr, nullptr, m_vertices.data(), nullptr, nullptr, m_outVertices.data(), nullptr,
                    nullptr, 4);
    expectNear(m_outVertices[1], KVector3(1, 0, 2));
}
