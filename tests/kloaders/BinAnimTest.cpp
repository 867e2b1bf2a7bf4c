// The three binary animation files: a hand-encoded file pins the layout of each kind, every kind
// round-trips to identical bytes, and the readers refuse foreign, truncated and inconsistent files
// with the animation left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "BinTestSupport.h"
#include "KArmatureAnim.h"
#include "KKey.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"
#include "KVector2.h"
#include "KVector3.h"

using bintest::BinFileTest;
using bintest::Bytes;

namespace {

// Lets a unique_ptr give an animation back through its own destroy() instead of delete, to match
// objects obtained from getNew(). With it, an ASSERT that returns early from a test still releases
// every animation made so far.
template <typename T>
struct AnimDeleter
{
    void operator()(T* anim) const { anim->destroy(); }
};
template <typename T>
using AnimPtr = std::unique_ptr<T, AnimDeleter<T>>;
// T appears only in the return type, so it can't be deduced and callers must name it, as in
// newAnim<KArmatureAnim>(). The returned pointer is the sole owner; loaders and savers are handed
// get() and the object lives until the test or lambda scope ends.
template <typename T>
AnimPtr<T> newAnim() { return AnimPtr<T>(T::getNew()); }

// Key i gets time 5i and the value (base + i, base - i, base * i), so keys and components differ
// and a swapped or skipped one shows up. With base 3, key 3 has time 15 and value (6, 0, 9). The
// caller must have allocated at least count keys; a count of 0 touches nothing.
void fillVector3(KKey* keys, unsigned int count, float base)
{
    for (unsigned int i = 0; i < count; i++)
    {
        keys[i].setT((int)(i * 5));
        *keys[i].createVector3Data() = KVector3(base + i, base - i, base * i);
    }
}

// Times run 1, 4, 7 and so on, starting above zero so that a time lost on the way doesn't look
// right by chance. Only x changes from key to key; y stays at half of base.
void fillVector2(KKey* keys, unsigned int count, float base)
{
    for (unsigned int i = 0; i < count; i++)
    {
        keys[i].setT((int)(i * 3 + 1));
        *keys[i].createVector2Data() = KVector2(base + i, base * 0.5f);
    }
}

// Steps of 0.25 are exact in binary floating point, so the expected values can be written out
// plainly: base 90 gives 90, 90.25, 90.5 and 90.75.
void fillFloat(KKey* keys, unsigned int count, float base)
{
    for (unsigned int i = 0; i < count; i++)
    {
        keys[i].setT((int)i);
        *keys[i].createFloatData() = base + 0.25f * i;
    }
}

void buildArmatureAnim(KArmatureAnim* anim)
{
    KObject3dAnim* bones = anim->allocBonesAnim(3);
    for (unsigned int b = 0; b < 3; b++)
    {
        // Bone 1 has no keys at all; the others have lists of different lengths.
        if (b == 1)
            continue;
        // The list length and the base both depend on the bone: bone 0 gets 2 position keys from
        // base 1, bone 2 gets 4 from base 3. A reader that mixes up the bones therefore gets both
        // the count and the values wrong.
        fillVector3(bones[b].allocPositionKeys(b + 2), b + 2, 1.0f + b);
        fillVector3(bones[b].allocScaleKeys(1), 1, 1.0f);
        KKey* rotation = bones[b].allocRotationKeys(2);
        rotation[0].setT(0);
        *rotation[0].createQuaternionData() = KQuaternion(0, 0, 0, 1);
        rotation[1].setT(40);
        *rotation[1].createQuaternionData() = KQuaternion(0, 0, 0.7071068f, 0.7071068f);
    }
}

// The two textures fill complementary lists: the first has only translate keys, the second only
// scale and rotation keys. Absent lists thus occur at the start as well as at the end of an entry.
void buildTexturesAnim(KTexturesAnim* anim)
{
    KTextureAnim* textures = anim->allocTexturesAnim(2);
    fillVector2(textures[0].allocTranslateKeys(3), 3, 0.5f);
    fillVector2(textures[1].allocScaleKeys(2), 2, 2.0f);
    fillFloat(textures[1].allocRotationKeys(4), 4, 90.0f);
}

void buildMaterialsAnim(KMaterialsAnim* anim)
{
    KMaterialAnim* materials = anim->allocMaterialsAnim(2);
    for (unsigned int m = 0; m < 2; m++)
    {
        fillFloat(materials[m].allocOpacityKeys(2), 2, 0.5f);
        fillFloat(materials[m].allocShininessKeys(1), 1, 32.0f);
        // Material 0 asks for zero keys and material 1 for one. This covers an explicit allocation
        // of an empty list, where fillFloat never touches the pointer it is given.
        fillFloat(materials[m].allocCustomValueKeys(m), m, 1.0f);
        fillVector3(materials[m].allocDiffuseKeys(3), 3, 0.25f);
        fillVector3(materials[m].allocSpecularKeys(1), 1, 0.0f);
        fillVector3(materials[m].allocEmitKeys(2), 2, 0.125f);
        fillVector3(materials[m].allocCustomColorKeys(1), 1, 0.75f);
    }
}

// One kind of animation file, for the tests that run over all three.
struct AnimKind
{
    // Labels failure messages and also serves as the file extension in the truncation test.
    const char* name;
    // Writes the kind's sample animation; false when the save fails.
    std::function<bool(const std::string&)> saveSample;
    // Loads into a fresh animation and reports the load and whether it is empty afterwards.
    std::function<bool(const std::string&, bool*)> load;
};

// The order KAA, KTA, KMA is relied on elsewhere: tests pair these entries by index with their own
// arrays of signatures and corpus folders. A new or moved kind needs the same change in those
// arrays.
std::vector<AnimKind> animKinds()
{
    return {
        {"KAA",
         [](const std::string& path) {
             auto anim = newAnim<KArmatureAnim>();
             buildArmatureAnim(anim.get());
             return binArmatureAnimSave(path.c_str(), anim.get());
         },
         [](const std::string& path, bool* empty) {
             auto anim = newAnim<KArmatureAnim>();
             // The animation is filled before loading on purpose. If it started out empty, a
             // failed load that left its target alone would still report empty; this way, empty is
             // true only when the loader has discarded the old content.
             buildArmatureAnim(anim.get());
             bool read = binArmatureAnimLoad(path.c_str(), anim.get());
             *empty = anim->getBonesAnimNumber() == 0;
             return read;
         }},
        {"KTA",
         [](const std::string& path) {
             auto anim = newAnim<KTexturesAnim>();
             buildTexturesAnim(anim.get());
             return binTexturesAnimSave(path.c_str(), anim.get());
         },
         [](const std::string& path, bool* empty) {
             auto anim = newAnim<KTexturesAnim>();
             buildTexturesAnim(anim.get());
             bool read = binTexturesAnimLoad(path.c_str(), anim.get());
             *empty = anim->getTexturesAnimNumber() == 0;
             return read;
         }},
        {"KMA",
         [](const std::string& path) {
             auto anim = newAnim<KMaterialsAnim>();
             buildMaterialsAnim(anim.get());
             return binMaterialsAnimSave(path.c_str(), anim.get());
         },
         [](const std::string& path, bool* empty) {
             auto anim = newAnim<KMaterialsAnim>();
             buildMaterialsAnim(anim.get());
             bool read = binMaterialsAnimLoad(path.c_str(), anim.get());
             *empty = anim->getMaterialsAnimNumber() == 0;
             return read;
         }},
    };
}

using BinAnimTest = BinFileTest;

TEST_F(BinAnimTest, EachKindIsWrittenFieldByField)
{
    // KAA: one bone with a position key, no scale key and a rotation key.
    auto armature = newAnim<KArmatureAnim>();
    KObject3dAnim* bone = armature->allocBonesAnim(1);
    // Scale keys are never allocated for this bone, and the file must still carry their list as a
    // zero count between the position and rotation lists.
    KKey* position = bone->allocPositionKeys(1);
    position->setT(7);
    *position->createVector3Data() = KVector3(1, 2, 3);
    KKey* rotation = bone->allocRotationKeys(1);
    rotation->setT(9);
    *rotation->createQuaternionData() = KQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(binArmatureAnimSave(file("a.kaa").c_str(), armature.get()));
    // After the signature come the version and the bone count, then for each list its key count
    // followed by the keys, each a time and its components. That makes 8 + 20 + 4 + 24 = 56 bytes
    // here. Comparing with hand-written bytes catches a layout change that saver and loader make
    // together, which a round trip can't see.
    EXPECT_EQ(ktest::readFile(file("a.kaa")), Bytes()
                                                  .signature("KAA").i32(1).i32(1)
                                                  .i32(1).i32(7).f32(1).f32(2).f32(3)
                                                  .i32(0)
                                                  .i32(1).i32(9).f32(0.5f).f32(0.5f).f32(0.5f).f32(0.5f)
                                                  .data);

    // KTA: translate, scale, rotation.
    auto textures = newAnim<KTexturesAnim>();
    KTextureAnim* texture = textures->allocTexturesAnim(1);
    KKey* scale = texture->allocScaleKeys(1);
    scale->setT(2);
    *scale->createVector2Data() = KVector2(4, 5);
    KKey* angle = texture->allocRotationKeys(1);
    angle->setT(3);
    *angle->createFloatData() = 45.0f;
    ASSERT_TRUE(binTexturesAnimSave(file("a.kta").c_str(), textures.get()));
    // The leading zero count after the version and texture count is the translate list. A scale
    // key is a time and two floats; a rotation key is a time and one float, unlike the four-float
    // rotation of a bone.
    EXPECT_EQ(ktest::readFile(file("a.kta")),
              Bytes().signature("KTA").i32(1).i32(1).i32(0).i32(1).i32(2).f32(4).f32(5).i32(1).i32(3).f32(45).data);

    // KMA: opacity, shininess, custom value, diffuse, specular, emit, custom colour.
    auto materials = newAnim<KMaterialsAnim>();
    KMaterialAnim* material = materials->allocMaterialsAnim(1);
    KKey* shininess = material->allocShininessKeys(1);
    shininess->setT(1);
    *shininess->createFloatData() = 8.0f;
    KKey* emit = material->allocEmitKeys(1);
    emit->setT(6);
    *emit->createVector3Data() = KVector3(0.25f, 0.5f, 1.0f);
    ASSERT_TRUE(binMaterialsAnimSave(file("a.kma").c_str(), materials.get()));
    // Only the second and the sixth of the seven lists hold a key, so the zero counts around them
    // fix their positions: a swap of either with a neighbour changes the bytes.
    EXPECT_EQ(ktest::readFile(file("a.kma")), Bytes()
                                                  .signature("KMA").i32(1).i32(1)
                                                  .i32(0).i32(1).i32(1).f32(8).i32(0).i32(0).i32(0)
                                                  .i32(1).i32(6).f32(0.25f).f32(0.5f).f32(1)
                                                  .i32(0)
                                                  .data);
}

TEST_F(BinAnimTest, EachKindRoundTripsToIdenticalBytes)
{
    auto armature = newAnim<KArmatureAnim>();
    buildArmatureAnim(armature.get());
    ASSERT_TRUE(binArmatureAnimSave(file("one.kaa").c_str(), armature.get()));
    auto armatureRead = newAnim<KArmatureAnim>();
    ASSERT_TRUE(binArmatureAnimLoad(file("one.kaa").c_str(), armatureRead.get()));
    ASSERT_TRUE(binArmatureAnimSave(file("two.kaa").c_str(), armatureRead.get()));
    // Equal bytes show that nothing was lost between load and save, but two files lacking the same
    // data would match too. The checks on the loaded object below rule that out.
    EXPECT_EQ(ktest::readFile(file("one.kaa")), ktest::readFile(file("two.kaa")));
    ASSERT_EQ(armatureRead->getBonesAnimNumber(), 3u);
    EXPECT_EQ(armatureRead->getBoneAnim(1)->getPositionKeysNumber(), 0u);
    KObject3dAnim* bone = armatureRead->getBoneAnim(2);
    // Bone 2 was built with b + 2 = 4 position keys from base 3, so its last key has time 3 * 5 =
    // 15 and x = 3 + 3 = 6.
    ASSERT_EQ(bone->getPositionKeysNumber(), 4u);
    EXPECT_EQ(bone->getPositionKeys()[3].getT(), 15);
    EXPECT_EQ(bone->getPositionKeys()[3].getDataType(), K_VARIABLE_VEC3);
    EXPECT_FLOAT_EQ(static_cast<KVector3*>(bone->getPositionKeys()[3].getData())->x, 6.0f);
    EXPECT_EQ(bone->getRotationKeys()[1].getDataType(), K_VARIABLE_QUAT);
    EXPECT_FLOAT_EQ(static_cast<KQuaternion*>(bone->getRotationKeys()[1].getData())->w, 0.7071068f);

    auto textures = newAnim<KTexturesAnim>();
    buildTexturesAnim(textures.get());
    ASSERT_TRUE(binTexturesAnimSave(file("one.kta").c_str(), textures.get()));
    auto texturesRead = newAnim<KTexturesAnim>();
    ASSERT_TRUE(binTexturesAnimLoad(file("one.kta").c_str(), texturesRead.get()));
    ASSERT_TRUE(binTexturesAnimSave(file("two.kta").c_str(), texturesRead.get()));
    EXPECT_EQ(ktest::readFile(file("one.kta")), ktest::readFile(file("two.kta")));
    ASSERT_EQ(texturesRead->getTexturesAnimNumber(), 2u);
    EXPECT_EQ(texturesRead->getTextureAnim(1)->getRotationKeysNumber(), 4u);
    // The last of four keys from base 90: 90 + 3 * 0.25 = 90.75.
    EXPECT_FLOAT_EQ(*static_cast<float*>(texturesRead->getTextureAnim(1)->getRotationKeys()[3].getData()), 90.75f);

    auto materials = newAnim<KMaterialsAnim>();
    buildMaterialsAnim(materials.get());
    ASSERT_TRUE(binMaterialsAnimSave(file("one.kma").c_str(), materials.get()));
    auto materialsRead = newAnim<KMaterialsAnim>();
    ASSERT_TRUE(binMaterialsAnimLoad(file("one.kma").c_str(), materialsRead.get()));
    ASSERT_TRUE(binMaterialsAnimSave(file("two.kma").c_str(), materialsRead.get()));
    EXPECT_EQ(ktest::readFile(file("one.kma")), ktest::readFile(file("two.kma")));
    ASSERT_EQ(materialsRead->getMaterialsAnimNumber(), 2u);
    EXPECT_EQ(materialsRead->getMaterialAnim(0)->getCustomValueKeysNumber(), 0u);
    EXPECT_EQ(materialsRead->getMaterialAnim(1)->getDiffuseKeysNumber(), 3u);
}

TEST_F(BinAnimTest, EveryTruncationFailsAndLeavesTheAnimationEmpty)
{
    for (const AnimKind& kind : animKinds())
    {
        std::string whole = file(std::string("whole.") + kind.name);
        ASSERT_TRUE(kind.saveSample(whole));
        std::string bytes = ktest::readFile(whole);
        bool empty = true;
        // Loading the uncut file first proves the sample is valid, so the failures below can come
        // only from the missing bytes.
        ASSERT_TRUE(kind.load(whole, &empty)) << kind.name;
        std::string cut = file("cut");
        // Tries each proper prefix, from the empty file to one byte short of the whole. The cuts
        // therefore fall inside the signature, the counts, the times and the values as well as on
        // the boundaries between them.
        for (size_t length = 0; length < bytes.size(); length++)
        {
            ASSERT_TRUE(ktest::writeFile(cut, bytes.substr(0, length)));
            EXPECT_FALSE(kind.load(cut, &empty)) << kind.name << " " << length;
            EXPECT_TRUE(empty) << kind.name << " " << length;
        }
    }
}

TEST_F(BinAnimTest, ForeignAndInconsistentFilesAreRefused)
{
    std::vector<AnimKind> kinds = animKinds();
    const char* signatures[3] = {"KAA", "KTA", "KMA"};
    for (size_t k = 0; k < kinds.size(); k++)
    {
        const AnimKind& kind = kinds[k];
        // Picks the next kind's signature, wrapping round so that KMA is tested with KAA. The rest
        // of that file is a valid empty animation, which leaves the signature as the only ground
        // for refusal.
        const char* other = signatures[(k + 1) % 3];
        struct Case
        {
            const char* what;
            std::string bytes;
        };
        // The count cases end right after the bad number, with no data behind it. A count must be
        // checked before it sizes anything: an armature position key takes 16 bytes in the file,
        // so 0x10000000 of them make 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
        const Case cases[] = {
            {"XML animation", "<Korvane version=\"3.0\">\n\t<Animation>\n"},
            {"another kind", Bytes().signature(other).i32(1).i32(0).data},
            {"signature without its zero padding", Bytes().raw(std::string(signatures[k]) + "XXXXX").i32(1).i32(0).data},
            {"negative count", Bytes().signature(signatures[k]).i32(1).i32(-1).data},
            {"huge count", Bytes().signature(signatures[k]).i32(1).i32(0x7fffffff).data},
            {"huge key count", Bytes().signature(signatures[k]).i32(1).i32(1).i32(0x10000000).data},
            {"negative key count", Bytes().signature(signatures[k]).i32(1).i32(1).i32(-3).data},
        };
        for (const Case& c : cases)
        {
            ASSERT_TRUE(ktest::writeFile(file("bad"), c.bytes));
            bool empty = false;
            EXPECT_FALSE(kind.load(file("bad"), &empty)) << kind.name << ": " << c.what;
        }
        // An empty animation is a valid file; the version is not checked.
        ASSERT_TRUE(ktest::writeFile(file("empty"), Bytes().signature(signatures[k]).i32(7).i32(0).data));
        // Starts as false so that the check below passes only if the load reported an empty
        // animation.
        bool empty = false;
        EXPECT_TRUE(kind.load(file("empty"), &empty)) << kind.name;
        EXPECT_TRUE(empty);
    }
}

TEST_F(BinAnimTest, MissingFilesAndFailedSavesPrintTheirLines)
{
    std::string missing = file("none.kaa");
    auto anim = newAnim<KArmatureAnim>();
    // One capture spans both loads, so the comparison also fixes the order of the messages and
    // that nothing else is printed. Reading the captured text ends the capture, hence a new one
    // before each later step.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(binArmatureAnimLoad(missing.c_str(), anim.get()));
    auto textures = newAnim<KTexturesAnim>();
    EXPECT_FALSE(binTexturesAnimLoad(missing.c_str(), textures.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error : can't read file " + missing + "\nError : can't read file " + missing + "\n");

    // The parent directory doesn't exist, so the file can't be created there.
    std::string nowhere = file("nowhere/a.kma");
    auto materials = newAnim<KMaterialsAnim>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(binMaterialsAnimSave(nowhere.c_str(), materials.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : can't create file " + nowhere + "\n");

    // A target that cannot be replaced (a directory) fails after the write, leaving it and no
    // temporary file behind.
    std::string target = file("target.kta");
    ASSERT_TRUE(createDirectory(target.c_str()));
    buildTexturesAnim(textures.get());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(binTexturesAnimSave(target.c_str(), textures.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : can't create file " + target + "\n");
    EXPECT_TRUE(isDirectory(target.c_str()));
    std::vector<std::string> names;
    ASSERT_TRUE(readDirectory(m_dir.path().c_str(), &names, true));
    // Directory order is unspecified, so the names are sorted before the comparison. The exact
    // list also shows that the failed loads and the save into the absent directory left nothing
    // behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"maps", "meshs", "target.kta"}));
}

// Writes the seed corpora of the binary animation fuzz targets (run by hand with
// --gtest_also_run_disabled_tests when the formats change).
TEST_F(BinAnimTest, DISABLED_WriteFuzzSeeds)
{
    std::string corpus = std::string(KORVANE_SOURCE_DIR) + "/tests/fuzz/corpus/";
    const char* folders[3] = {"bin_armature_anim", "bin_textures_anim", "bin_materials_anim"};
    const char* signatures[3] = {"KAA", "KTA", "KMA"};
    std::vector<AnimKind> kinds = animKinds();
    for (size_t k = 0; k < kinds.size(); k++)
    {
        // Each kind gets two seeds, the full sample and a valid file with no entries. The folder,
        // signature and kind are matched by index alone.
        std::string folder = corpus + folders[k] + "/";
        ASSERT_TRUE(createDirectory(folder.c_str(), true));
        ASSERT_TRUE(kinds[k].saveSample(folder + "sample"));
        ASSERT_TRUE(ktest::writeFile(folder + "empty", Bytes().signature(signatures[k]).i32(1).i32(0).data));
    }
}

} // namespace
