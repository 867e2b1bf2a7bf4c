/*
 * Checks the XML readers and writers for armature, texture and material animations on small files
 * in the fixture's scratch directory. Armature animations built in memory are saved and compared
 * byte for byte with a fixed text, then loaded and saved again. Hand-written files cover the other
 * readers, checked through the key counts, times, data types and values they produce. Animation
 * objects are held by a smart pointer that releases them through destroy(), so an assertion that
 * leaves a test early still releases them.
 */
#include "FileTestSupport.h"

#include "KArmatureAnim.h"
#include "KKey.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KObject3dAnim.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"

namespace {

template <class T> struct Destroy
{
    void operator()(T* anim) const { anim->destroy(); }
};
template <class T> using AnimPtr = std::unique_ptr<T, Destroy<T>>;

// The writer must give exactly these bytes: six decimals for each component, no line feed after
// the closing Korvane tag, and no element for a list without keys. Bone 0 therefore has no scale
// element, and bone 1 has neither position nor rotation.
const char* const SMALL_ANIM =
    "<Korvane version=\"3.0\">\n\n"
    "<ArmatureAnim num=\"2\">\n\n"
    "\t<Bone id=\"0\">\n"
    "\t\t<position num=\"2\">\n"
    "\t\t\t<k t=\"0\" x=\"1.000000\" y=\"2.000000\" z=\"3.000000\" />\n"
    "\t\t\t<k t=\"10\" x=\"-1.000000\" y=\"0.000000\" z=\"0.500000\" />\n"
    "\t\t</position>\n"
    "\t\t<rotation num=\"1\">\n"
    "\t\t\t<k t=\"5\" x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
    "\t\t</rotation>\n"
    "\t</Bone>\n"
    "\t<Bone id=\"1\">\n"
    "\t\t<scale num=\"1\">\n"
    "\t\t\t<k t=\"3\" x=\"2.000000\" y=\"2.000000\" z=\"2.000000\" />\n"
    "\t\t</scale>\n"
    "\t</Bone>\n"
    "</ArmatureAnim>\n\n"
    "</Korvane>";

class AnimFileTest : public filetest::FileFixture
{
};

TEST_F(AnimFileTest, ArmatureAnimationIsWrittenExactlyAndRoundTrips)
{
    AnimPtr<KArmatureAnim> anim(KArmatureAnim::getNew());
    KObject3dAnim* bones = anim->allocBonesAnim(2);
    // Key 0 is given no time, so the t="0" in the expected text also pins the time of a new key.
    // createVector3Data returns a pointer to the key's own value, which the assignment fills.
    KKey* position = bones[0].allocPositionKeys(2);
    *position[0].createVector3Data() = KVector3(1.0f, 2.0f, 3.0f);
    position[1].setT(10);
    *position[1].createVector3Data() = KVector3(-1.0f, 0.0f, 0.5f);
    KKey* rotation = bones[0].allocRotationKeys(1);
    rotation[0].setT(5);
    // No value is assigned: the expected file shows angles 0 0 0, so new quaternion data has to
    // stand for no rotation.
    rotation[0].createQuaternionData();
    KKey* scale = bones[1].allocScaleKeys(1);
    scale[0].setT(3);
    *scale[0].createVector3Data() = KVector3(2.0f, 2.0f, 2.0f);
    ASSERT_TRUE(xmlArmatureAnimSave(path("small.kaa").c_str(), anim.get()));
    EXPECT_EQ(read("small.kaa"), SMALL_ANIM);

    // Saving the loaded copy must give the same bytes again, which catches a value the reader
    // loses even where no direct check looks at it.
    AnimPtr<KArmatureAnim> copy(KArmatureAnim::getNew());
    ASSERT_TRUE(xmlArmatureAnimLoad(path("small.kaa").c_str(), copy.get()));
    ASSERT_EQ(copy->getBonesAnimNumber(), 2u);
    EXPECT_EQ(copy->getBoneAnim(0)->getScaleKeysNumber(), 0u);
    EXPECT_EQ(copy->getBoneAnim(0)->getRotationKeys()[0].getDataType(), K_VARIABLE_QUAT);
    EXPECT_EQ(copy->getBoneAnim(0)->getPositionKeys()[1].getT(), 10);
    ASSERT_TRUE(xmlArmatureAnimSave(path("again.kaa").c_str(), copy.get()));
    EXPECT_EQ(read("again.kaa"), SMALL_ANIM);
}

TEST_F(AnimFileTest, RotationKeysAreEulerAnglesOfTheQuaternion)
{
    // The key has no t and the root element no version: the file must load all the same, with the
    // time read as 0.
    write("turn.kaa",
          "<Korvane><ArmatureAnim num=\"1\"><Bone><rotation num=\"1\"><k x=\"10\" y=\"20\" z=\"30\" /></rotation>"
          "</Bone></ArmatureAnim></Korvane>");
    AnimPtr<KArmatureAnim> anim(KArmatureAnim::getNew());
    ASSERT_TRUE(xmlArmatureAnimLoad(path("turn.kaa").c_str(), anim.get()));
    const KKey& key = anim->getBoneAnim(0)->getRotationKeys()[0];
    EXPECT_EQ(key.getT(), 0);
    // The same three angles go through setFromAngles, so the test ties the reader to that
    // conversion instead of to fixed quaternion numbers.
    KQuaternion expected;
    expected.setFromAngles(10.0f, 20.0f, 30.0f);
    const KQuaternion* q = (const KQuaternion*)key.getData();
    EXPECT_NEAR(q->x, expected.x, 1e-6);
    EXPECT_NEAR(q->w, expected.w, 1e-6);
}

TEST_F(AnimFileTest, TexturesAndMaterialsAnimationsRead)
{
    write("anim.kta",
          "<Korvane version=\"3.0\"><TextureAnim num=\"2\">"
          "<Texture id=\"7\"><translate num=\"1\"><k t=\"4\" x=\"0.5\" y=\"0.25\" /></translate>"
          "<rotate num=\"2\"><k t=\"0\" value=\"90\" /><k t=\"8\" /></rotate></Texture>"
          "<Texture><scale num=\"1\"><k x=\"2\" y=\"3\" /></scale></Texture>"
          "</TextureAnim></Korvane>");
    AnimPtr<KTexturesAnim> textures(KTexturesAnim::getNew());
    ASSERT_TRUE(xmlTexturesAnimLoad(path("anim.kta").c_str(), textures.get()));
    ASSERT_EQ(textures->getTexturesAnimNumber(), 2u);
    // The index is the element's place in the file, not its id: the texture with id 7 is entry 0.
    KTextureAnim* t0 = textures->getTextureAnim(0);
    // Each cast has to match the data the reader creates: KVector2 for translate and scale, float
    // for rotate, KVector3 for a diffuse colour.
    EXPECT_FLOAT_EQ(((KVector2*)t0->getTranslateKeys()[0].getData())->y, 0.25f);
    EXPECT_EQ(t0->getTranslateKeys()[0].getT(), 4);
    ASSERT_EQ(t0->getRotationKeysNumber(), 2u);
    EXPECT_FLOAT_EQ(*(float*)t0->getRotationKeys()[0].getData(), 90.0f);
    // The second rotate key has no value attribute and reads as 0.
    EXPECT_FLOAT_EQ(*(float*)t0->getRotationKeys()[1].getData(), 0.0f);
    EXPECT_EQ(t0->getScaleKeysNumber(), 0u);
    EXPECT_FLOAT_EQ(((KVector2*)textures->getTextureAnim(1)->getScaleKeys()[0].getData())->y, 3.0f);

    write("anim.kma",
          "<Korvane><MaterialAnim num=\"1\"><Material>"
          "<diffuseColor num=\"1\"><k t=\"2\" x=\"0.1\" y=\"0.2\" z=\"0.3\" /></diffuseColor>"
          "</Material></MaterialAnim></Korvane>");
    AnimPtr<KMaterialsAnim> materials(KMaterialsAnim::getNew());
    ASSERT_TRUE(xmlMaterialsAnimLoad(path("anim.kma").c_str(), materials.get()));
    KMaterialAnim* m0 = materials->getMaterialAnim(0);
    ASSERT_EQ(m0->getDiffuseKeysNumber(), 1u);
    EXPECT_FLOAT_EQ(((KVector3*)m0->getDiffuseKeys()[0].getData())->z, 0.3f);
    EXPECT_EQ(m0->getOpacityKeysNumber(), 0u);
    EXPECT_EQ(m0->getSpecularKeysNumber(), 0u);
    EXPECT_EQ(m0->getEmitKeysNumber(), 0u);
    EXPECT_EQ(m0->getCustomColorKeysNumber(), 0u);
}

TEST_F(AnimFileTest, KeyListsHoldOnlyTheKeysTheFileFilled)
{
    // The counts in the file disagree with its content on purpose. A num that is too high gives
    // way to what was read: 5 bones become 1, and 1000000 position keys become 2. A num that is
    // too low cuts the list: of two scale keys, 1 is kept.
    write("short.kaa",
          "<Korvane><ArmatureAnim num=\"5\"><Bone><position num=\"1000000\"><k t=\"1\" /><k t=\"2\" /></position>"
          "<scale num=\"1\"><k t=\"1\" /><k t=\"2\" /></scale></Bone></ArmatureAnim></Korvane>");
    AnimPtr<KArmatureAnim> anim(KArmatureAnim::getNew());
    ASSERT_TRUE(xmlArmatureAnimLoad(path("short.kaa").c_str(), anim.get()));
    ASSERT_EQ(anim->getBonesAnimNumber(), 1u);
    EXPECT_EQ(anim->getBoneAnim(0)->getPositionKeysNumber(), 2u);
    EXPECT_EQ(anim->getBoneAnim(0)->getScaleKeysNumber(), 1u);
    // The keys carry no x, y or z, yet each must still own a vector, or code that reads its data
    // would find none.
    EXPECT_EQ(anim->getBoneAnim(0)->getPositionKeys()[1].getDataType(), K_VARIABLE_VEC3);
}

TEST_F(AnimFileTest, WrongFilesAreRejected)
{
    // In order: a count of zero, no count, a texture animation given to the armature reader, no
    // Korvane root, and a file that ends before its closing tags.
    const char* files[] = {
        "<Korvane><ArmatureAnim num=\"0\"><Bone /></ArmatureAnim></Korvane>",
        "<Korvane><ArmatureAnim><Bone /></ArmatureAnim></Korvane>",
        "<Korvane><TextureAnim num=\"1\"><Texture /></TextureAnim></Korvane>",
        "<ArmatureAnim num=\"1\"><Bone /></ArmatureAnim>",
        "<Korvane><ArmatureAnim num=\"1\">",
    };
    for (const char* text : files)
    {
        SCOPED_TRACE(text);
        write("wrong.kaa", text);
        AnimPtr<KArmatureAnim> anim(KArmatureAnim::getNew());
        EXPECT_FALSE(xmlArmatureAnimLoad(path("wrong.kaa").c_str(), anim.get()));
    }
    AnimPtr<KMaterialsAnim> materials(KMaterialsAnim::getNew());
    EXPECT_FALSE(xmlMaterialsAnimLoad(path("missing.kma").c_str(), materials.get()));
    AnimPtr<KArmatureAnim> anim(KArmatureAnim::getNew());
    // The directory "missing" is never created, so the file can't be opened for writing; the save
    // must return false and log why.
    EXPECT_FALSE(xmlArmatureAnimSave(path("missing/dir.kaa").c_str(), anim.get()));
    EXPECT_TRUE(logged("can't create file : "));
}

} // namespace
