// Key interpolation and the three kinds of mesh animation, and an entity playing a range of an
// armature animation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineTestSupport.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KKey.h"
#include "KMaterial.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KMeshTools.h"
#include "KOBone.h"
#include "KOEntity.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KTexture.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

namespace {

void expectNear(const KVector3& actual, const KVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives each key a frame and a float, in the order listed; keys must have room for all of values.
void setFloatKeys(KKey* keys, const std::vector<std::pair<int, float>>& values)
{
    for (size_t i = 0; i < values.size(); i++)
    {
        keys[i].setT(values[i].first);
        *keys[i].createFloatData() = values[i].second;
    }
}

KQuaternion rotationAboutZ(float degrees)
{
    KQuaternion q;
    q.setFromAxisAngle(degrees, KVector3(0, 0, 1));
    return q;
}

} // namespace

TEST(KeyTest, DataKindsAndValues)
{
    KKey key;
    EXPECT_EQ(key.getData(), nullptr);
    EXPECT_EQ(key.getDataType(), K_VARIABLE_NULL);
    // Each create call here turns the key to its own kind and returns the storage to fill, which
    // starts at zero for a float.
    EXPECT_EQ(*key.createFloatData(), 0.0f);
    EXPECT_EQ(key.getDataType(), K_VARIABLE_FLOAT);
    EXPECT_EQ(*key.createVector2Data(), KVector2(0, 0));
    EXPECT_EQ(key.getDataType(), K_VARIABLE_VEC2);
    key.createVector3Data()->z = 4.0f;
    EXPECT_EQ(key.getDataType(), K_VARIABLE_VEC3);
    EXPECT_EQ(static_cast<KVector3*>(key.getData())->z, 4.0f);
    key.createVector4Data();
    EXPECT_EQ(key.getDataType(), K_VARIABLE_VEC4);
    EXPECT_EQ(*key.createQuaternionData(), KQuaternion());
    EXPECT_EQ(key.getDataType(), K_VARIABLE_QUAT);
}

// Before the first key the first value, after the last the last, linear in between.
TEST(KeyTest, FloatInterpolationAroundTheKeys)
{
    KKey keys[3];
    setFloatKeys(keys, {{10, 1.0f}, {20, 3.0f}, {40, -1.0f}});
    struct Case
    {
        float frame;
        float value;
    };
    // Worked from the keys: frame 15 is half way from 1 to 3, giving 2; frame 39 is 19/20 of the
    // way from 3 to -1, giving 3 - 0.95 * 4 = -0.8. Frames -5 and 400 lie outside and take the end
    // values.
    for (const Case& c : {Case{-5, 1}, Case{0, 1}, Case{10, 1}, Case{15, 2}, Case{20, 3}, Case{30, 1},
                          Case{39, -0.8f}, Case{40, -1}, Case{400, -1}})
    {
        SCOPED_TRACE(c.frame);
        float value = 123.0f;
        ASSERT_TRUE(animateFloat(keys, 3, c.frame, &value));
        EXPECT_NEAR(value, c.value, 1e-5f);
    }

    float value = 7.0f;
    EXPECT_TRUE(animateFloat(keys, 1, 99.0f, &value)); // a single key holds everywhere
    EXPECT_EQ(value, 1.0f);
    value = 7.0f;
    // With no keys to read, the call returns false and leaves the caller's value alone, so 7
    // survives both calls.
    EXPECT_FALSE(animateFloat(keys, 0, 5.0f, &value));
    EXPECT_FALSE(animateFloat(nullptr, 3, 5.0f, &value));
    EXPECT_EQ(value, 7.0f);
}

TEST(KeyTest, KeysOfAnotherKindAreIgnored)
{
    KKey keys[2];
    setFloatKeys(keys, {{0, 1.0f}, {10, 2.0f}});
    KVector3 vector(5, 5, 5);
    // The keys hold floats; reading them as vectors would run past their data, so the call must
    // refuse and leave the output as it was.
    EXPECT_FALSE(animateVector3(keys, 2, 5.0f, &vector));
    expectNear(vector, KVector3(5, 5, 5));
    KKey empty[2];
    float value = 3.0f;
    EXPECT_FALSE(animateFloat(empty, 2, 5.0f, &value)) << "keys without data";
    EXPECT_EQ(value, 3.0f);
}

TEST(KeyTest, VectorsInterpolateLinearly)
{
    KKey keys[2];
    keys[0].setT(0);
    *keys[0].createVector3Data() = KVector3(0, 10, -2);
    keys[1].setT(4);
    *keys[1].createVector3Data() = KVector3(4, 0, 2);
    KVector3 v;
    ASSERT_TRUE(animateVector3(keys, 2, 1.0f, &v));
    expectNear(v, KVector3(1, 7.5f, -1));

    KKey keys2[2];
    keys2[0].setT(2);
    *keys2[0].createVector2Data() = KVector2(1, 1);
    keys2[1].setT(6);
    *keys2[1].createVector2Data() = KVector2(3, -1);
    KVector2 w;
    // Frame 5 between keys at 2 and 6 is three quarters of the way: 1 + 0.75 * 2 = 2.5 and 1 -
    // 0.75 * 2 = -0.5.
    ASSERT_TRUE(animateVector2(keys2, 2, 5.0f, &w));
    EXPECT_NEAR(w.x, 2.5f, 1e-6f);
    EXPECT_NEAR(w.y, -0.5f, 1e-6f);
}

// Rotations follow the arc between the keys at a steady angle, the shorter way round, whatever
// the sign of the stored quaternion.
TEST(KeyTest, RotationsSlerpAlongTheShorterArc)
{
    struct Case
    {
        const char* name;
        KQuaternion end;
        float frame;
        float degrees;
    };
    // q and -q turn a vector alike, but blending towards -q without flipping its sign would go the
    // long way round.
    KQuaternion negated = -rotationAboutZ(90);
    // The quarter case tells a true slerp from a normalised straight blend, which would give about
    // 21.6 degrees instead of 22.5; half way the two agree. A 240 degree end is the same as -120,
    // so half way is -60.
    const Case cases[] = {
        {"quarter of the way", rotationAboutZ(90), 2.5f, 22.5f},
        {"half way", rotationAboutZ(90), 5.0f, 45.0f},
        {"negated end key is the same rotation", negated, 5.0f, 45.0f},
        {"240 degrees is reached the short way, as -120", rotationAboutZ(240), 5.0f, -60.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KKey keys[2];
        keys[0].setT(0);
        *keys[0].createQuaternionData() = KQuaternion();
        keys[1].setT(10);
        *keys[1].createQuaternionData() = c.end;
        KQuaternion q;
        ASSERT_TRUE(animateQuaternion(keys, 2, c.frame, &q));
        float radians = c.degrees * 3.14159265f / 180.0f;
        expectNear(q * KVector3(1, 0, 0), KVector3(std::cos(radians), std::sin(radians), 0));
        EXPECT_NEAR(std::sqrt(q.dotProduct(q)), 1.0f, 1e-5f);
    }
}

// A bone without keys in a channel keeps its own value; the chain and skin matrices follow.
TEST(AnimationTest, ArmaturePosesBonesAndLinksThem)
{
    KArmature armature;
    armature.allocBones(2);
    KOBone* root = armature.addNewBone();
    KOBone* tip = armature.addNewBone();
    tip->linkTo(root);
    tip->setPosition(KVector3(0, 0, 2));
    tip->setScale(KVector3(2, 2, 2));
    // The inverse matrices are taken from the bones as they stand, so the links and the rest pose
    // have to be set first.
    armature.constructBonesInversePoseMatrix();

    KArmatureAnim* anim = KArmatureAnim::getNew();
    KObject3dAnim* bones = anim->allocBonesAnim(3); // one more than the armature: ignored
    // Bone 0 gets only position keys and bone 1 only rotation keys, so the tip must keep its own
    // position and scale.
    KKey* position = bones[0].allocPositionKeys(2);
    position[0].setT(0);
    *position[0].createVector3Data() = KVector3(0, 0, 0);
    position[1].setT(10);
    *position[1].createVector3Data() = KVector3(10, 0, 0);
    KKey* rotation = bones[1].allocRotationKeys(2);
    rotation[0].setT(0);
    *rotation[0].createQuaternionData() = KQuaternion();
    rotation[1].setT(10);
    *rotation[1].createQuaternionData() = rotationAboutZ(90);

    animateArmature(&armature, anim, 5.0f);
    expectNear(root->getPosition(), KVector3(5, 0, 0));
    expectNear(tip->getPosition(), KVector3(0, 0, 2));
    expectNear(tip->getScale(), KVector3(2, 2, 2));
    expectNear(tip->getTransformedPosition(), KVector3(5, 0, 2));
    // The tip turned 45 degrees about Z: its local (1, 0, 0), scaled by 2, lands on the diagonal.
    float d = std::sqrt(2.0f);
    // Scaling gives (2, 0, 0), turning it 45 degrees gives (d, d, 0) with d = 2 * cos 45 = sqrt 2,
    // and the tip's world position (5, 0, 2) is added last.
    expectNear((*tip->getMatrix()) * KVector3(1, 0, 0), KVector3(5 + d, d, 2));
    // Skin matrix = world × inverse rest: the rest tip position moves with the root.
    expectNear((*tip->getSkinMatrix()) * KVector3(0, 0, 2), KVector3(5, 0, 2));

    // A null armature or animation has to be ignored; nothing is checked but that the calls
    // return.
    animateArmature(nullptr, anim, 1.0f);
    animateArmature(&armature, nullptr, 1.0f);
    anim->destroy();
}

TEST(AnimationTest, TexturesAndMaterialsAnimateOnlyTheirChannels)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocTextures(1);
    KTexture* texture = mesh->addNewTexture(nullptr);
    mesh->allocMaterials(2);
    KMaterial* first = mesh->addNewMaterial();
    KMaterial* second = mesh->addNewMaterial();
    first->setOpacity(0.25f);

    KTexturesAnim* textures = KTexturesAnim::getNew();
    KTextureAnim* textureAnim = textures->allocTexturesAnim(2);
    KKey* translate = textureAnim[0].allocTranslateKeys(2);
    translate[0].setT(0);
    *translate[0].createVector2Data() = KVector2(0, 0);
    translate[1].setT(10);
    *translate[1].createVector2Data() = KVector2(1, -1);
    // A single key at frame 3 holds at every frame, so frame 5 reads 45; scale has no keys and
    // keeps (1, 1).
    setFloatKeys(textureAnim[0].allocRotationKeys(1), {{3, 45.0f}});
    animateTextures(mesh, textures, 5.0f);
    EXPECT_NEAR(texture->getTexTranslate().x, 0.5f, 1e-6f);
    EXPECT_NEAR(texture->getTexTranslate().y, -0.5f, 1e-6f);
    EXPECT_EQ(texture->getTexScale(), KVector2(1, 1));
    EXPECT_EQ(texture->getTexRotate(), 45.0f);

    KMaterialsAnim* materials = KMaterialsAnim::getNew();
    KMaterialAnim* materialAnim = materials->allocMaterialsAnim(1); // only the first material
    KKey* diffuse = materialAnim[0].allocDiffuseKeys(2);
    diffuse[0].setT(0);
    *diffuse[0].createVector3Data() = KVector3(0, 0, 0);
    diffuse[1].setT(4);
    *diffuse[1].createVector3Data() = KVector3(1, 0.5f, 0);
    // Frame 2 of 4 gives half of (1, 0.5, 0). Opacity has no keys and keeps the 0.25 set above,
    // and the second material has no animation and keeps its white.
    animateMaterials(mesh, materials, 2.0f);
    expectNear(first->getDiffuse(), KVector3(0.5f, 0.25f, 0));
    EXPECT_EQ(first->getOpacity(), 0.25f);
    expectNear(first->getSpecular(), KVector3(0, 0, 0));
    expectNear(second->getDiffuse(), KVector3(1, 1, 1));

    setFloatKeys(materialAnim[0].allocOpacityKeys(2), {{0, 1.0f}, {10, 0.0f}});
    setFloatKeys(materialAnim[0].allocShininessKeys(1), {{0, 64.0f}});
    // Channels run on their own keys: at frame 8 diffuse is past its last key at 4 and holds it,
    // while opacity is at 1 - 8/10 = 0.2.
    animateMaterials(mesh, materials, 8.0f);
    EXPECT_NEAR(first->getOpacity(), 0.2f, 1e-6f);
    EXPECT_EQ(first->getShininess(), 64.0f);
    expectNear(first->getDiffuse(), KVector3(1, 0.5f, 0));
    materialAnim[0].clearKeys();
    EXPECT_EQ(materialAnim[0].getDiffuseKeysNumber(), 0u);

    textures->destroy();
    materials->destroy();
    mesh->destroy();
}

// An entity playing a range of the mesh's armature animation: the pose follows the entity's
// frame, wrapping for a looping range and holding the last frame for one that plays once.
class EntityAnimationTest : public enginetest::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_anim = KArmatureAnimRef::getNew(nullptr, "slide.kaa");
        // x equals the frame number from 0 to 10, so the bone's x read back tells which frame was
        // posed.
        KKey* keys = m_anim->getArmatureAnim()->allocBonesAnim(1)->allocPositionKeys(2);
        keys[0].setT(0);
        *keys[0].createVector3Data() = KVector3(0, 0, 0);
        keys[1].setT(10);
        *keys[1].createVector3Data() = KVector3(10, 0, 0);

        m_meshRef = KMeshRef::getNew(nullptr, "slide.mesh");
        KMesh* mesh = m_meshRef->getMesh();
        mesh->createArmature()->allocBones(1);
        mesh->getArmature()->addNewBone();
        mesh->getArmature()->constructBonesInversePoseMatrix();
        mesh->setArmatureAnimRef(m_anim);
        KAnimRange* ranges = mesh->allocAnimsRanges(2);
        ranges[0].start = 0;
        ranges[0].end = 10;
        // -1 makes the range loop and 0 makes it play once; both cover the same frames, so the
        // tests differ in nothing else.
        ranges[0].loops = -1;
        ranges[1].start = 0;
        ranges[1].end = 10;
        ranges[1].loops = 0;
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the mesh refers to the animation and so goes first, and the
        // engine fixture closes last.
        m_meshRef->destroy();
        m_anim->destroy();
        EngineFixture::TearDown();
    }

    // Plays the range for the given number of updates on a fresh entity, so no frame carries over
    // between calls, then poses the mesh's armature at the frame reached and returns the bone's
    // world x.
    float poseAfter(int animation, int steps)
    {
        KOEntity entity(m_meshRef);
        entity.changeAnimation(animation);
        for (int i = 0; i < steps; i++)
            entity.updateAnimation();
        KMesh* mesh = entity.getMesh();
        animateArmature(mesh->getArmature(), mesh->getArmatureAnim(), entity.getCurrentFrame());
        return mesh->getArmature()->getBone(0)->getTransformedPosition().x;
    }

    KArmatureAnimRef* m_anim = nullptr;
    KMeshRef* m_meshRef = nullptr;
};

TEST_F(EntityAnimationTest, PoseFollowsTheRangeLoopingOnAndOff)
{
    EXPECT_NEAR(poseAfter(0, 4), 4.0f, 1e-5f);
    // 12 updates pass the end at 10 and wrap to 12 - 10 = 2.
    EXPECT_NEAR(poseAfter(0, 12), 2.0f, 1e-5f) << "looping range wraps by end - start";
    EXPECT_NEAR(poseAfter(1, 4), 4.0f, 1e-5f);
    EXPECT_NEAR(poseAfter(1, 12), 10.0f, 1e-5f) << "a range played once holds its end";
}
