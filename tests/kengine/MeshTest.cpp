// The mesh model: counted arrays, map channels, transparency, bounding boxes, the armature's bone
// chain, and the references that (re)load meshes, textures, shaders and programs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "RecordingRenderingContext.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KDisplay.h"
#include "KFXRef.h"
#include "KMaterial.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOBone.h"
#include "KShaderRef.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"
#include "KTexturesAnimRef.h"

namespace {

// Compares with a small tolerance, since rotated positions carry floating point error: the cosine
// of 90 degrees does not come out as exactly 0.
void expectNear(const KVector3& actual, const KVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Pairs KMesh::getNew with destroy, so the mesh is released even when a failed ASSERT leaves the
// test early.
struct Owned
{
    KMesh* mesh = KMesh::getNew();
    ~Owned() { mesh->destroy(); }
};

} // namespace

// Every allocate-then-add array: the allocated count is a hard limit, getters are null past the
// end, and allocating again starts empty.
TEST(MeshModel, AllocateThenAddStopsAtTheAllocatedCount)
{
    Owned owned;
    KMesh* mesh = owned.mesh;
    KSubMesh* sub = mesh->allocSubMeshs(1);
    ASSERT_NE(sub, nullptr);
    // Keeps the last material that was really added. The refused adds return null and are skipped,
    // so after the loop this is the single material from the second allocation, at index 0, and
    // not one from the replaced array.
    KMaterial* material = nullptr;
    KArmature* armature = mesh->createArmature();

    // Hides the element type behind void pointers, so one sequence of steps can test four arrays
    // by address and count.
    struct Case
    {
        const char* name;
        std::function<void(unsigned int)> alloc;
        std::function<void*()> add;
        std::function<unsigned int()> number;
        std::function<void*(unsigned int)> get;
    };
    const Case cases[] = {
        {"textures", [&](unsigned n) { mesh->allocTextures(n); }, [&] { return (void*)mesh->addNewTexture(nullptr); },
         [&] { return mesh->getTexturesNumber(); }, [&](unsigned i) { return (void*)mesh->getTexture(i); }},
        {"materials", [&](unsigned n) { mesh->allocMaterials(n); }, [&] {
             KMaterial* added = mesh->addNewMaterial();
             material = added ? added : material;
             return (void*)added;
         },
         [&] { return mesh->getMaterialsNumber(); }, [&](unsigned i) { return (void*)mesh->getMaterial(i); }},
        {"displays", [&](unsigned n) { sub->allocDisplays(n); },
         [&] { return (void*)sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3); },
         [&] { return sub->getDisplaysNumber(); }, [&](unsigned i) { return (void*)sub->getDisplay(i); }},
        {"bones", [&](unsigned n) { armature->allocBones(n); }, [&] { return (void*)armature->addNewBone(); },
         [&] { return armature->getBonesNumber(); }, [&](unsigned i) { return (void*)armature->getBone(i); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.add(), nullptr) << "nothing allocated yet";
        // Room for two: the first two adds succeed, the third returns null, and the number stays
        // 2.
        c.alloc(2);
        void* first = c.add();
        EXPECT_NE(first, nullptr);
        EXPECT_NE(c.add(), nullptr);
        EXPECT_EQ(c.add(), nullptr);
        EXPECT_EQ(c.number(), 2u);
        EXPECT_EQ(c.get(0), first);
        EXPECT_EQ(c.get(2), nullptr);
        // Allocating again drops the two old elements, so pointers such as first must not be used
        // after this line.
        c.alloc(1);
        EXPECT_EQ(c.number(), 0u);
        EXPECT_NE(c.add(), nullptr);
        EXPECT_EQ(c.add(), nullptr);
    }

    ASSERT_NE(material, nullptr);
    // Texture passes follow the same rule as the arrays above, but are checked apart because
    // adding one takes arguments that can be read back.
    EXPECT_EQ(material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0), nullptr);
    material->allocTexturesPass(1);
    KTexture* texture = mesh->getTexture(0);
    KTexturePass* pass = material->addTexturePass(texture, K_TEX_COMBINE_DOT, 3);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getTexture(), texture);
    EXPECT_EQ(pass->getCombineMode(), K_TEX_COMBINE_DOT);
    EXPECT_EQ(pass->getMapChannel(), 3u);
    // The one allocated pass is taken, so this add is refused.
    EXPECT_EQ(material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0), nullptr);
    EXPECT_EQ(material->getTexturePass(1), nullptr);

    EXPECT_EQ(mesh->getTextureIndex(texture), 0);
    EXPECT_EQ(mesh->getMaterialIndex(material), 0);
    // Never added to the mesh, so the search by address gives -1 even though the object itself is
    // valid.
    KMaterial stranger;
    EXPECT_EQ(mesh->getMaterialIndex(&stranger), -1);
    EXPECT_EQ(mesh->getTextureIndex(nullptr), -1);
}

TEST(MeshModel, PlainArraysAreZeroedAndIndicesTakeOnlyTwoTypes)
{
    KSubMesh sub;
    KVector3* vertices = sub.allocVertices(3);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(sub.getVerticesSize(), 3u);
    EXPECT_EQ(vertices[2], KVector3(0.0f, 0.0f, 0.0f));
    // Colours are the exception to all-zero elements: a new one is opaque black, with alpha 255.
    EXPECT_EQ(sub.allocColors(2)[1], KColor(0, 0, 0, 255));
    // A size of zero is no allocation: the pointer is null and the size reads 0.
    EXPECT_EQ(sub.allocNormals(0), nullptr);
    EXPECT_EQ(sub.getNormalsSize(), 0u);

    unsigned short* shorts = static_cast<unsigned short*>(sub.allocIndices(4, K_USHORT));
    ASSERT_NE(shorts, nullptr);
    EXPECT_EQ(shorts[3], 0);
    EXPECT_EQ(sub.getIndicesType(), K_USHORT);
    // 70000 exceeds the 65536 vertices an unsigned short can address, so writing 69999 into the
    // last element only works if each index really takes 32 bits.
    unsigned int* ints = static_cast<unsigned int*>(sub.allocIndices(70000, K_UINT));
    ASSERT_NE(ints, nullptr);
    ints[69999] = 69999;
    EXPECT_EQ(sub.getIndicesSize(), 70000u);
    EXPECT_EQ(sub.getIndicesType(), K_UINT);

    // A refused type does not leave the previous array in place. The 70000 indices are gone
    // afterwards, so callers cannot fall back on the old data when this returns null.
    EXPECT_EQ(sub.allocIndices(4, K_FLOAT), nullptr);
    EXPECT_EQ(sub.getIndicesSize(), 0u);
    EXPECT_EQ(sub.getIndices(), nullptr);
}

TEST(MeshModel, SkinPointsKeepManyLinks)
{
    KSkinData skin;
    EXPECT_EQ(skin.allocPoints(0), nullptr);
    KSkinPoint* points = skin.allocPoints(2);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(skin.getPoint(2), nullptr);
    // A new point has no links, and its arrays are null until allocateBonesLinks is called.
    EXPECT_EQ(points[0].getBonesIds(), nullptr);
    // Grows from 3 to 9 and then shrinks to 2. Each round fills the weights with 1 / links, so the
    // zero check in the next round shows that no old weight survives: after 9 links of 1/9, both
    // of the 2 new weights must read 0.
    for (unsigned int links : {3u, 9u, 2u})
    {
        points[0].allocateBonesLinks(links);
        ASSERT_EQ(points[0].getBonesNumber(), links);
        for (unsigned int k = 0; k < links; k++)
        {
            EXPECT_EQ(points[0].getWeights()[k], 0.0f);
            points[0].getBonesIds()[k] = (unsigned short)k;
            points[0].getWeights()[k] = 1.0f / links;
        }
        EXPECT_EQ(points[0].getBonesIds()[links - 1], links - 1);
    }
}

// A channel counts only when it was set and the coordinate array holds a whole channel there.
TEST(MeshModel, MapChannelTable)
{
    KSubMesh sub;
    sub.allocVertices(100);
    // With 100 vertices a channel needs 100 coordinates. Channel 0 takes 0 to 99 and channel 1
    // takes 100 to 199, but channel 5 would take 150 to 249 and does not fit in 200.
    sub.allocTexCoords(200);
    sub.setMapChannelOffset(0, 0);
    sub.setMapChannelOffset(1, 100);
    sub.setMapChannelOffset(5, 150);

    struct Case
    {
        unsigned int channel;
        bool exists;
        unsigned int offset;
    };
    // A channel that does not exist reports offset 0, which is also the true offset of channel 0.
    // Callers therefore have to ask isMapChannelExist before trusting the offset.
    for (const Case& c : {Case{0, true, 0}, Case{1, true, 100}, Case{2, false, 0}, Case{5, false, 0}})
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(sub.isMapChannelExist(c.channel), c.exists);
        EXPECT_EQ(sub.getMapChannelOffset(c.channel), c.offset);
    }
    // Writers see the table as set, in channel order.
    ASSERT_EQ(sub.getMapChannelsOffset().size(), 3u);
    EXPECT_EQ(sub.getMapChannelsOffset().rbegin()->first, 5u);

    // The check uses the current array size, so shrinking the coordinates disables a channel whose
    // offset was never touched.
    sub.allocTexCoords(50);
    EXPECT_FALSE(sub.isMapChannelExist(0)) << "50 coordinates cannot hold a channel of 100 vertices";
}

TEST(MeshModel, TransparencyComesFromVisibleBlendingDisplays)
{
    KMaterial opaque;
    KMaterial faded;
    // Only the opacity changes; the blend mode stays at its default, and it is the blend mode that
    // decides transparency.
    faded.setOpacity(0.5f);
    KMaterial alpha;
    alpha.setBlendMode(K_BLEND_ALPHA);
    KMaterial additive;
    additive.setBlendMode(K_BLEND_ADD);

    struct Case
    {
        const char* name;
        KMaterial* material;
        bool visible;
        bool transparent;
    };
    const Case cases[] = {
        {"opaque", &opaque, true, false},
        {"opacity below 1 without blending draws opaque", &faded, true, false},
        {"alpha blended", &alpha, true, true},
        {"additive", &additive, true, true},
        {"hidden blended display", &alpha, false, false},
        {"no material", nullptr, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KSubMesh sub;
        // A submesh without displays has nothing to blend.
        EXPECT_FALSE(sub.hasTransparency());
        sub.allocDisplays(2);
        // This display is opaque in every case, so the result depends on the second one. One
        // visible blended display is enough to make the whole submesh transparent.
        sub.addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3)->setMaterial(&opaque);
        KDisplay* display = sub.addNewDisplay(K_PRIMITIVE_TRIANGLES, 3, 3);
        // May be null, as in the last case, and hasTransparency must cope with that.
        display->setMaterial(c.material);
        display->setVisibility(c.visible);
        EXPECT_EQ(sub.hasTransparency(), c.transparent);
    }
}

TEST(MeshModel, UpdateBoundingBoxJoinsTheSubmeshBoxes)
{
    Owned owned;
    KMesh* mesh = owned.mesh;
    *mesh->getBoundingBox() = KBox3d(KVector3(-9, -9, -9), KVector3(9, 9, 9));
    // Joining zero boxes gives no meaningful result, so a box set by hand must survive the call.
    mesh->updateBoundingBox();
    expectNear(mesh->getBoundingBox()->max, KVector3(9, 9, 9)); // no submesh: unchanged

    KSubMesh* subs = mesh->allocSubMeshs(2);
    *subs[0].getBoundingBox() = KBox3d(KVector3(-1, 0, 2), KVector3(1, 1, 3));
    *subs[1].getBoundingBox() = KBox3d(KVector3(0, -4, 2.5f), KVector3(0.5f, 5, 7));
    // The smallest and largest value is taken per axis. The minimum is (-1, -4, 2), with y from
    // the second box, and the maximum is (1, 5, 7), with x from the first.
    mesh->updateBoundingBox();
    expectNear(mesh->getBoundingBox()->min, KVector3(-1, -4, 2));
    expectNear(mesh->getBoundingBox()->max, KVector3(1, 5, 7));

    // Unlike an update without submeshes, clearing does reset the box to zero.
    mesh->clear();
    EXPECT_EQ(mesh->getSubMeshsNumber(), 0u);
    expectNear(mesh->getBoundingBox()->max, KVector3(0, 0, 0));
}

TEST(MeshModel, ClearForgetsAnimationReferencesWithoutFreeingThem)
{
    Owned owned;
    // The test creates this reference and must destroy it; the mesh only points to it.
    KArmatureAnimRef* ref = KArmatureAnimRef::getNew(nullptr, "walk.kaa");
    owned.mesh->setArmatureAnimRef(ref);
    // The mesh reaches the animation through the reference. For textures no reference was set, so
    // the matching getter gives null.
    EXPECT_EQ(owned.mesh->getArmatureAnim(), ref->getArmatureAnim());
    EXPECT_EQ(owned.mesh->getTexturesAnim(), nullptr);
    owned.mesh->createArmature();
    owned.mesh->allocAnimsRanges(2);
    // The default of a freshly allocated range.
    EXPECT_EQ(owned.mesh->getAnimRange(1)->loops, -1);
    // Drops the armature and ranges along with the pointer to the animation reference, without
    // calling destroy on that reference.
    owned.mesh->clear();
    EXPECT_EQ(owned.mesh->getArmatureAnimRef(), nullptr);
    EXPECT_EQ(owned.mesh->getArmature(), nullptr);
    EXPECT_EQ(owned.mesh->getAnimsRangesNumber(), 0u);
    EXPECT_EQ(owned.mesh->getAnimRange(0), nullptr);
    ref->destroy(); // still alive: the mesh never owned it
}

// Bones may come before their parents (files number them freely); world matrices still follow
// the chain, and the rest pose gives identity skin matrices.
TEST(MeshModel, ArmatureLinksBonesInAnyOrder)
{
    KArmature armature;
    // The bones are stored as hand, root, arm, while the chain runs root, arm, hand. A single pass
    // in storage order would place the hand before its parent had been computed.
    armature.allocBones(3);
    KOBone* hand = armature.addNewBone();
    KOBone* root = armature.addNewBone();
    KOBone* arm = armature.addNewBone();
    hand->setName("hand");
    root->setName("root");
    arm->setName("arm");
    ASSERT_TRUE(hand->linkTo(arm));
    ASSERT_TRUE(arm->linkTo(root));
    root->setPosition(KVector3(10, 0, 0));
    root->setEulerRotation(KVector3(0, 0, 90));
    arm->setPosition(KVector3(1, 0, 0));
    hand->setPosition(KVector3(0, 2, 0));

    unsigned int id = 99;
    EXPECT_TRUE(armature.getBoneId("arm", &id));
    EXPECT_EQ(id, 2u);
    EXPECT_FALSE(armature.getBoneId("leg", &id));
    // A failed search leaves the output as it was, here still the 2 found for the arm.
    EXPECT_EQ(id, 2u);
    EXPECT_FALSE(armature.getBoneId((const char*)nullptr, &id));

    // Takes the current pose as the rest pose, so links, positions and rotations must be set
    // before this call. It also brings the world matrices up to date, as the positions checked
    // next show.
    armature.constructBonesInversePoseMatrix();
    // The root turns 90 degrees about z, so the arm's (1, 0, 0) becomes (0, 1, 0) and lands at
    // (10, 1, 0). The hand's (0, 2, 0) becomes (-2, 0, 0) and lands at (8, 1, 0).
    expectNear(arm->getTransformedPosition(), KVector3(10, 1, 0));
    expectNear(hand->getTransformedPosition(), KVector3(8, 1, 0));
    // In the rest pose a bone's world matrix and its inverse pose matrix cancel out, so skinning
    // must leave the point (3, 4, 5) where it is.
    armature.updateBonesSkinMatrix();
    for (unsigned int i = 0; i < 3; i++)
        expectNear((*armature.getBone(i)->getSkinMatrix()) * KVector3(3, 4, 5), KVector3(3, 4, 5));

    // Moving the root carries the chain and its skin matrices.
    root->setPosition(KVector3(10, 0, 1));
    // The order matters: the world matrices have to follow the moved root first, since the skin
    // matrices are built from them.
    armature.processBonesLinking();
    armature.updateBonesSkinMatrix();
    expectNear(hand->getTransformedPosition(), KVector3(8, 1, 1));
    // (8, 1, 0) is the hand's rest position, so its skin matrix must carry it to the hand's new
    // place, one unit further along z.
    expectNear((*hand->getSkinMatrix()) * KVector3(8, 1, 0), KVector3(8, 1, 1));
}

// The references reload through the engine's loader chains and keep what they had when the file
// is not accepted, so a half-written file never empties a resource in use.
class ResourceRefTest : public enginetest::EngineFixture
{
protected:
    // Stands in for the graphics context and records the calls made to it. Tests that need it pass
    // it to the engine themselves, so the others run without a context.
    enginetest::RecordingRenderingContext m_render;
};

TEST_F(ResourceRefTest, MeshReloadReplacesOnlyOnSuccess)
{
    std::string path = m_dir.file("box.mesh");
    enginetest::writeWithTime(path, "mesh 2");
    // Creating the reference reads nothing: it holds an empty mesh, not null, until load is
    // called.
    KMeshRef* ref = KMeshRef::getNew(nullptr, path.c_str());
    ASSERT_NE(ref->getMesh(), nullptr);
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 0u);
    EXPECT_TRUE(ref->load());
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 2u);

    KMesh* loaded = ref->getMesh();
    enginetest::writeWithTime(path, "not a mesh", 5);
    ref->update();
    // Both the pointer and the submesh count must survive the rejected file, because users of the
    // mesh may be holding that pointer.
    EXPECT_EQ(ref->getMesh(), loaded);
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 2u);

    enginetest::writeWithTime(path, "mesh 3", 10);
    EXPECT_TRUE(ref->load());
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 3u);

    // Clearing leaves an empty mesh behind, so getMesh can still be called on the reference
    // afterwards.
    ref->clear();
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 0u);
    ref->destroy();
}

namespace {

// A minimal loader for files such as "kaa 4", which gives 4 bone animations. It returns false
// before touching data, so a rejected file changes nothing in the target.
bool loadTestArmatureAnim(const char* filename, void* data)
{
    int bones = 0;
    // The negative check has to come before the cast below, where -1 would turn into a huge
    // unsigned count.
    if (!enginetest::readTagged(filename, "kaa", &bones) || bones < 0)
        return false;
    // The void pointer must be a KArmatureAnim, which holds because the function is registered
    // only with the armature animation loader.
    static_cast<KArmatureAnim*>(data)->allocBonesAnim((unsigned int)bones);
    return true;
}

} // namespace

TEST_F(ResourceRefTest, AnimationReloadKeepsTheOldAnimationOnFailure)
{
    // Has to be registered before the first load, since the reference finds its loader through the
    // engine.
    KEngine::getInstance()->getArmatureAnimLoader()->addLoader(loadTestArmatureAnim);
    std::string path = m_dir.file("walk.kaa");
    enginetest::writeWithTime(path, "kaa 4");
    KArmatureAnimRef* ref = KArmatureAnimRef::getNew(nullptr, path.c_str());
    EXPECT_TRUE(ref->load());
    EXPECT_EQ(ref->getArmatureAnim()->getBonesAnimNumber(), 4u);
    enginetest::writeWithTime(path, "garbage", 5);
    EXPECT_FALSE(ref->load());
    // The 4 bone animations from the first file are still there after the garbage was refused.
    EXPECT_EQ(ref->getArmatureAnim()->getBonesAnimNumber(), 4u);
    ref->clear();
    EXPECT_EQ(ref->getArmatureAnim()->getBonesAnimNumber(), 0u);
    ref->destroy();

    // No loader registered for these kinds: loading fails and the empty animation stays.
    KTexturesAnimRef* textures = KTexturesAnimRef::getNew(nullptr, path.c_str());
    EXPECT_FALSE(textures->load());
    EXPECT_NE(textures->getTexturesAnim(), nullptr);
    textures->destroy();
    KMaterialsAnimRef* materials = KMaterialsAnimRef::getNew(nullptr, "");
    EXPECT_FALSE(materials->load());
    materials->destroy();
}

TEST_F(ResourceRefTest, TextureUploadsThroughTheRenderingContext)
{
    std::string path = m_dir.file("wall.png");
    enginetest::writeWithTime(path, "image 8");

    // Without a context only the image's size is taken.
    KTextureRef* plain = KTextureRef::getNew(0, path.c_str(), true);
    EXPECT_TRUE(plain->load());
    EXPECT_EQ(plain->getWidth(), 8u);
    EXPECT_EQ(plain->getTextureId(), 0u);
    plain->destroy();

    // Set only after the plain reference is done, so the upload count further down belongs to the
    // second reference alone.
    KEngine::getInstance()->setRenderingContext(&m_render);
    KTextureRef* ref = KTextureRef::getNew(0, path.c_str(), true);
    ASSERT_TRUE(ref->load());
    unsigned int id = ref->getTextureId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ref->getWidth(), 8u);
    EXPECT_EQ(ref->getHeight(), 1u);
    EXPECT_EQ(ref->getComponents(), 4u);
    ASSERT_EQ(m_render.uploads.size(), 1u);
    EXPECT_EQ(m_render.uploads[0].width, 8u);
    EXPECT_TRUE(m_render.uploads[0].mipmap);
    // The filter follows the mipmap flag given to getNew: true selects the mipmap filter, while
    // the flat texture below gets plain linear.
    EXPECT_EQ(m_render.filters.back().first, K_TEX_FILTER_LINEAR_MIPMAP_LINEAR);
    // The texture has to be bound before its data is uploaded, so its id must be the first binding
    // recorded.
    EXPECT_EQ(m_render.boundTextures.front().first, id);
    EXPECT_EQ(m_render.boundTextures.back().first, 0u) << "the texture unit is left unbound";

    // A reload reuses the texture; a failed one leaves it alone.
    enginetest::writeWithTime(path, "image 16", 5);
    ref->update();
    EXPECT_EQ(ref->getTextureId(), id);
    EXPECT_EQ(ref->getWidth(), 16u);
    enginetest::writeWithTime(path, "broken", 10);
    EXPECT_FALSE(ref->load());
    EXPECT_EQ(ref->getWidth(), 16u);
    // Two uploads in total, for "image 8" and "image 16". The broken file was refused before
    // anything reached the context.
    EXPECT_EQ(m_render.uploads.size(), 2u);

    ref->clear();
    EXPECT_TRUE(m_render.wasDeleted(id));
    EXPECT_EQ(ref->getTextureId(), 0u);

    KTextureRef* flat = KTextureRef::getNew(0, path.c_str(), false);
    // The file still holds the broken text, so it needs valid contents before the flat texture can
    // load.
    enginetest::writeWithTime(path, "image 2", 15);
    ASSERT_TRUE(flat->load());
    EXPECT_FALSE(m_render.uploads.back().mipmap);
    EXPECT_EQ(m_render.filters.back().first, K_TEX_FILTER_LINEAR);
    // Saved first because the reference is gone after destroy, and the check needs the id.
    unsigned int flatId = flat->getTextureId();
    flat->destroy();
    EXPECT_TRUE(m_render.wasDeleted(flatId));
    ref->destroy();
}

TEST_F(ResourceRefTest, ShadersCompileAndProgramsRelink)
{
    std::string vsPath = m_dir.file("a.vert");
    std::string fsPath = m_dir.file("a.frag");
    enginetest::writeWithTime(vsPath, "void main() { gl_Position = vec4(0.0); }");
    enginetest::writeWithTime(fsPath, "void main() { gl_FragColor = vec4(1.0); }");
    KEngine::getInstance()->setRenderingContext(&m_render);

    KShaderRef* vs = KShaderRef::getNew(0, K_SHADER_VERTEX, vsPath.c_str());
    KShaderRef* fs = KShaderRef::getNew(0, K_SHADER_FRAGMENT, fsPath.c_str());
    // The file is the valid fragment shader, so only the type 7 can make this load fail.
    KShaderRef* odd = KShaderRef::getNew(0, 7, fsPath.c_str());
    KShaderRef* missing = KShaderRef::getNew(0, K_SHADER_VERTEX, m_dir.file("none.vert").c_str());
    ASSERT_TRUE(vs->load());
    ASSERT_TRUE(fs->load());
    EXPECT_FALSE(odd->load());
    EXPECT_FALSE(missing->load());
    EXPECT_EQ(m_render.vertexShaders, std::vector<unsigned int>{vs->getShaderId()});
    EXPECT_EQ(m_render.fragmentShaders, std::vector<unsigned int>{fs->getShaderId()});
    // Just the two good shaders were compiled; the odd type and the missing file never got that
    // far. Entry 1 is the fragment shader because it was loaded second.
    ASSERT_EQ(m_render.compiled.size(), 2u);
    EXPECT_EQ(m_render.compiled[1].second, "void main() { gl_FragColor = vec4(1.0); }");

    KFXRef* fx = KFXRef::getNew(0, vs, fs);
    EXPECT_TRUE(fx->usesShader(fs));
    EXPECT_FALSE(fx->usesShader(odd));
    // The first update creates the program from the two shader ids, so both shaders must be loaded
    // before it.
    fx->update();
    ASSERT_NE(fx->getFXId(), 0u);
    ASSERT_EQ(m_render.programs.size(), 1u);
    EXPECT_EQ(m_render.programs[0].first, vs->getShaderId());

    // A recompiled shader keeps its id; relinking keeps the program.
    unsigned int vsId = vs->getShaderId();
    enginetest::writeWithTime(vsPath, "void main() { gl_Position = vec4(1.0); }", 5);
    vs->update();
    EXPECT_EQ(vs->getShaderId(), vsId);
    fx->update();
    // The second update finds an existing program and relinks it, so the list of created programs
    // stays at one entry.
    EXPECT_EQ(m_render.relinked, std::vector<unsigned int>{fx->getFXId()});
    EXPECT_EQ(m_render.programs.size(), 1u);

    // Without a fragment shader no program can be built, so the id stays 0 and the update does no
    // harm.
    KFXRef* incomplete = KFXRef::getNew(0, vs, nullptr);
    incomplete->update();
    EXPECT_EQ(incomplete->getFXId(), 0u);

    unsigned int programId = fx->getFXId();
    // The program goes first, while the shaders it points to still exist.
    fx->destroy();
    EXPECT_TRUE(m_render.wasDeleted(programId));
    vs->destroy();
    EXPECT_TRUE(m_render.wasDeleted(vsId));
    // The list names its element type because it mixes a program reference with shader references,
    // and no common type could be deduced from them.
    for (KDataRef* ref : std::initializer_list<KDataRef*>{incomplete, fs, odd, missing})
        ref->destroy();
}

TEST_F(ResourceRefTest, SubmeshBuffersAreDeletedWithTheirArrays)
{
    KEngine::getInstance()->setRenderingContext(&m_render);
    {
        // The inner scope ends the submesh's life before the last buffer is checked, so that check
        // covers the destructor.
        KSubMesh sub;
        sub.allocVertices(3);
        sub.setVertexBufferId(41);
        sub.setIndexBufferId(42);
        // Replacing the vertex array deletes the index buffer as well, although the indices were
        // not touched, so both ids have to be set again after an upload.
        sub.allocVertices(4); // the buffer no longer matches the array
        EXPECT_TRUE(m_render.wasDeleted(41));
        EXPECT_TRUE(m_render.wasDeleted(42));
        EXPECT_EQ(sub.getVertexBufferId(), 0u);
        sub.setVertexBufferId(43);
    }
    EXPECT_TRUE(m_render.wasDeleted(43));

    KSubMesh skinned;
    EXPECT_FALSE(skinned.hasDynamicVertices());
    skinned.createSkinData();
    EXPECT_TRUE(skinned.hasDynamicVertices());
    // Removes the skin data first, so that the explicit flag alone must make the vertices dynamic
    // in the last check.
    skinned.clearSkinData();
    skinned.setDynamic(true);
    EXPECT_TRUE(skinned.hasDynamicVertices());
}
