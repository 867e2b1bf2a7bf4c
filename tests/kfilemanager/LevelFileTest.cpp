/*
 * Exercises the level reader and writer on real files. Levels built through the scene API are
 * saved, loaded into a second level and saved again, while hand-written files probe defaults,
 * limits, parent links, preloading, unresolved names and failures. Before each test the fixture
 * puts small resource files in the scratch directory, and the loaders registered by the base
 * fixture turn them into meshes, sounds, fonts and textures. Two kinds of check complete each
 * other: comparing the texts of two saves shows what reading loses, and reading single fields
 * shows what was never written.
 */
#include "FileTestSupport.h"

#include "KBehaviorManager.h"
#include "KFontRef.h"
#include "KLevelFile.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KSoundRef.h"
#include "KTextureRef.h"

using filetest::AllKindsBehavior;

namespace {

// The exact text for a scene where nothing but the name was set, so the Static mode and the
// gravity of -10 along z are the defaults of a new scene. The space after "properties" belongs to
// the format, and there is no line feed at the end.
const char* const EMPTY_LEVEL =
    "<Korvane version=\"3.0\">\n\n"
    "<Level>\n\n"
    "\t<properties currentScene=\"0\" />\n\n"
    "\t<Scene name=\"Scene-1\">\n\n"
    "\t\t<properties \n"
    "\t\t\tdata=\"Static\"\n"
    "\t\t\tgravity=\"0.000000 0.000000 -10.000000\" />\n"
    "\n"
    "\n"
    "\t</Scene>\n"
    "\n"
    "</Level>\n\n"
    "</Korvane>";

// A mesh without geometry is enough here, because the tests look at the references to the file and
// never at its content.
const char* const EMPTY_MESH = "<Korvane version=\"3.0\"><Mesh></Mesh></Korvane>";

// A level file around the given scene contents.
std::string levelText(const std::string& scenes, int currentScene = 0)
{
    // The scenes text goes in unchanged, so callers must escape attribute values themselves.
    // currentScene is an index that starts at 0.
    return "<Korvane version=\"3.0\"><Level><properties currentScene=\"" + std::to_string(currentScene) +
           "\" />" + scenes + "</Level></Korvane>";
}

// Adds the resource files that the levels refer to, and a helper that saves, loads and saves
// again.
class LevelFileTest : public filetest::FileFixture
{
protected:
    void SetUp() override
    {
        // The base must run as well: it registers the loaders and the "AllKinds" behaviour and
        // starts the log capture, without which the files written below could not be resolved.
        FileFixture::SetUp();
        write("box.mesh", EMPTY_MESH);
        // For the sound, font and image the content is a tag and a number, as the tagged loaders
        // expect; the extensions don't describe a real format.
        write("beep.wav", "sound 8");
        write("font.ttf", "font 12");
        write("stone.png", "image 4");
    }

    // Saves level to name, loads it into a fresh level, saves that to name + "2"; both texts.
    void roundTrip(const std::string& name, std::string* first, std::string* second)
    {
        // A failed ASSERT returns from this helper only, so the caller goes on with whatever the
        // two strings hold at that point.
        ASSERT_TRUE(xmlLevelSave(&m_level, path(name).c_str()));
        *first = read(name);
        // A fresh level makes the second text depend on the file alone, not on anything m_level
        // still holds.
        KLevel copy;
        ASSERT_TRUE(xmlLevelLoad(path(name).c_str(), &copy, true));
        ASSERT_TRUE(xmlLevelSave(&copy, path(name + "2").c_str()));
        *second = read(name + "2");
    }
};

TEST_F(LevelFileTest, OneEmptySceneIsWrittenExactly)
{
    // The name is the only thing set, so everything else in the expected text comes from defaults.
    m_level.addNewScene()->setName("Scene-1");
    ASSERT_TRUE(xmlLevelSave(&m_level, path("empty.level").c_str()));
    EXPECT_EQ(read("empty.level"), EMPTY_LEVEL);

    KLevel copy;
    ASSERT_TRUE(xmlLevelLoad(path("empty.level").c_str(), &copy, true));
    ASSERT_EQ(copy.getScenesNumber(), 1u);
    EXPECT_STREQ(copy.getSceneByIndex(0)->getName(), "Scene-1");
    EXPECT_FLOAT_EQ(copy.getSceneByIndex(0)->getGravity().z, -10.0f);
}

// A level with every object type and property, two scenes, behaviours, physics and names that
// need encoding.
TEST_F(LevelFileTest, EveryObjectTypeRoundTripsByteForByte)
{
    KScene* scene = m_level.addNewScene();
    // The name holds all five characters that XML has entities for, plus a letter outside ASCII,
    // which must be written as it is.
    scene->setName("Main & <\"first\"> 'scène'");
    // Given as a full path, though no such file exists: the level only has to keep the name, which
    // is written relative to the level's directory.
    scene->setScriptFilename(path("scripts/main.lua").c_str());
    scene->setGravity(KVector3(0.0f, -1.5f, -9.0f));

    // Created first, linked to an object written later in the file.
    KOText* text = scene->addNewText(m_level.loadFont(path("font.ttf").c_str()));
    text->setName("Label");
    // The sequence ]]> ends a CDATA section in XML, so a text that holds it, a longer run of
    // brackets, markup characters and a line feed shows whether free text comes back unchanged.
    text->setText("line one\nA ]]> B ]]]> <tag> & \"q\"");
    text->setSize(2.5f);
    text->setAlign(K_ALIGN_CENTER);
    text->setColor(KVector4(0.1f, 0.2f, 0.3f, 0.4f));

    KOLight* light = scene->addNewLight();
    light->setName("Sun");
    light->setRadius(50.0f);
    light->setColor(KVector3(1.0f, 0.5f, 0.25f));
    light->setIntensity(2.0f);
    light->setSpotAngle(45.0f);
    light->setSpotExponent(0.5f);
    light->castShadow(true);
    light->setShadowBias(0.2f);
    light->setShadowBlur(1.5f);
    light->setShadowQuality(1024);
    light->setPosition(KVector3(1.0f, 2.0f, 3.0f));
    // Euler angles through a quaternion drift in the last digit, so rotations are checked apart.
    light->setScale(KVector3(1.0f, 2.0f, 3.0f));
    light->setActive(false);
    // A light left at its defaults, so unchanged properties go through the byte comparison too.
    KOLight* dim = scene->addNewLight();
    dim->setName("Dim");

    KOCamera* camera = scene->addNewCamera();
    camera->setName("Camera");
    camera->setClearColor(KVector3(0.1f, 0.2f, 0.3f));
    camera->enableOrtho(true);
    camera->setFov(35.0f);
    camera->setClippingNear(0.5f);
    camera->setClippingFar(500.0f);
    camera->enableFog(true);
    camera->setFogDistance(20.0f);

    KOSound* sound = scene->addNewSound(m_level.loadSound(path("beep.wav").c_str()));
    sound->setName("Beep");
    sound->setLooping(true);
    sound->setPitch(1.5f);
    sound->setGain(0.5f);
    sound->setRadius(12.0f);
    sound->setRolloff(2.0f);
    sound->setRelative(true);

    KOEntity* floor = scene->addNewEntity(m_level.loadMesh(path("box.mesh").c_str()));
    floor->setName("Floor");
    *floor->getBoundingBox() = KBox3d(KVector3(-1.0f, -2.0f, -3.0f), KVector3(1.0f, 2.0f, 3.0f));
    // The mesh has no animations, yet the id 2 must come back: it is kept as a plain number, not
    // checked against the mesh.
    floor->changeAnimation(2);
    floor->setInvisible(true);
    KPhysicsProperties* physics = floor->createPhysicsProperties();
    physics->setCollisionShape(K_COLLISION_SHAPE_CONVEX_HULL);
    physics->setGhost(true);
    physics->setMass(3.0f);
    physics->setFriction(0.25f);
    physics->setRestitution(0.75f);
    physics->setLinearDamping(0.1f);
    physics->setAngularDamping(0.2f);
    physics->setAngularFactor(0.5f);
    physics->setLinearFactor(KVector3(1.0f, 0.0f, 1.0f));
    KPhysicsConstraint* constraint = physics->createConstraint();
    // The constraint refers to its parent by name, and that name is what must survive the round
    // trip.
    constraint->setParentName("Sun");
    constraint->setPivot(KVector3(0.0f, 1.0f, 0.0f));
    constraint->setLowerLinearLimit(KVector3(-1.0f, -1.0f, -1.0f));
    constraint->setUpperLinearLimit(KVector3(1.0f, 1.0f, 1.0f));
    constraint->setLowerAngularLimit(KVector3(-10.0f, -20.0f, -30.0f));
    constraint->setUpperAngularLimit(KVector3(10.0f, 20.0f, 30.0f));
    constraint->setDisableParentCollision(true);
    text->linkTo(floor);
    light->linkTo(camera);

    AllKindsBehavior* behavior = new AllKindsBehavior(floor);
    behavior->flag = true;
    behavior->count = -7;
    // This value is above 2147483647, the largest signed 32-bit number, so it survives only if the
    // variable is written and read as unsigned.
    behavior->ucount = 4000000000u;
    behavior->speed = 1.25f;
    // With this label the behaviour's list gains "extra" at its end. The list is built anew on
    // each call, so the reader finds "extra" only if it asks again after setting the label.
    behavior->label.set("more");
    behavior->extra = 9.5f;
    behavior->v2 = KVector2(1.0f, 2.0f);
    behavior->v3 = KVector3(3.0f, 4.0f, 5.0f);
    behavior->v4 = KVector4(6.0f, 7.0f, 8.0f, 9.0f);
    behavior->texture = m_level.loadTexture(path("stone.png").c_str());
    floor->addBehavior(behavior);
    // A second instance with default values and no texture, to go with the filled one on the
    // floor.
    camera->addBehavior(new AllKindsBehavior(camera));

    KScene* second = m_level.addNewScene();
    second->setName("Second");
    second->setDataMode(K_DATA_STREAM);
    // An entity without a mesh has no file to name and must still be saved and loaded.
    second->addNewEntity(nullptr)->setName("Nothing");
    // Makes the second scene current, so the index in the file differs from the default 0.
    m_level.setCurrentSceneId(1);

    std::string first, again;
    roundTrip("full.level", &first, &again);
    // Equal texts can't reveal a property that the writer leaves out both times, which is why the
    // fields are also checked one by one below.
    EXPECT_EQ(first, again);
    EXPECT_NE(first.find("name=\"Main &amp; &lt;&quot;first&quot;&gt; &apos;scène&apos;\""), std::string::npos);
    // Files under the level's directory are written relative to it. The script was set with its
    // full path, and the loaded scene must give that full path again.
    EXPECT_NE(first.find("<script file=\"scripts/main.lua\" />"), std::string::npos);
    EXPECT_NE(first.find("file=\"box.mesh\""), std::string::npos);
    EXPECT_NE(first.find("\t\t\t\t\ttexture=\"stone.png\""), std::string::npos);

    KLevel copy;
    ASSERT_TRUE(xmlLevelLoad(path("full.level").c_str(), &copy, true));
    EXPECT_EQ(copy.getCurrentSceneId(), 1u);
    KScene* s = copy.getSceneByIndex(0);
    EXPECT_STREQ(s->getName(), scene->getName());
    EXPECT_EQ(std::string(s->getScriptFilename()), path("scripts/main.lua"));
    EXPECT_EQ(copy.getSceneByIndex(1)->getDataMode(), K_DATA_STREAM);

    KOText* t = s->getTextByName("Label");
    // Pointers are asserted before use: going through a null one would bring down the whole test
    // program instead of failing this test.
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getText(), text->getText());
    EXPECT_EQ(t->getAlign(), K_ALIGN_CENTER);
    EXPECT_FLOAT_EQ(t->getColor().w, 0.4f);
    ASSERT_NE(t->getParent(), nullptr);
    EXPECT_STREQ(t->getParent()->getName(), "Floor");

    KOLight* l = s->getLightByName("Sun");
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isActive());
    EXPECT_TRUE(l->isCastingShadow());
    EXPECT_EQ(l->getShadowQuality(), 1024);
    EXPECT_FLOAT_EQ(l->getSpotAngle(), 45.0f);
    EXPECT_STREQ(l->getParent()->getName(), "Camera");

    KOEntity* e = s->getEntityByName("Floor");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getMeshRef(), nullptr);
    EXPECT_EQ(e->getAnimationId(), 2);
    EXPECT_TRUE(e->isInvisible());
    ASSERT_NE(e->getPhysicsProperties(), nullptr);
    EXPECT_EQ(e->getPhysicsProperties()->getCollisionShape(), K_COLLISION_SHAPE_CONVEX_HULL);
    ASSERT_NE(e->getPhysicsProperties()->getConstraint(), nullptr);
    EXPECT_STREQ(e->getPhysicsProperties()->getConstraint()->getParentName(), "Sun");
    EXPECT_TRUE(e->getPhysicsProperties()->getConstraint()->isParentCollisionDisabled());

    ASSERT_EQ(e->getBehaviorsNumber(), 1u);
    // The cast relies on the floor's single behaviour being the one created under the name
    // "AllKinds".
    AllKindsBehavior* b = static_cast<AllKindsBehavior*>(e->getBehavior(0));
    EXPECT_TRUE(b->flag);
    EXPECT_EQ(b->count, -7);
    EXPECT_EQ(b->ucount, 4000000000u);
    EXPECT_FLOAT_EQ(b->speed, 1.25f);
    EXPECT_STREQ(b->label.getSafeString(), "more");
    EXPECT_FLOAT_EQ(b->extra, 9.5f);  // read after the string changed the list
    EXPECT_FLOAT_EQ(b->v4.w, 9.0f);
    ASSERT_NE(b->texture, nullptr);
    // The file says "stone.png", and the loaded reference holds the full path again.
    EXPECT_EQ(std::string(b->texture->getFilename()), path("stone.png"));

    KOSound* so = s->getSoundByName("Beep");
    ASSERT_NE(so, nullptr);
    EXPECT_TRUE(so->isLooping());
    EXPECT_TRUE(so->isRelative());
    EXPECT_FLOAT_EQ(so->getRolloff(), 2.0f);
    KOCamera* c = s->getCameraByName("Camera");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isOrtho());
    EXPECT_TRUE(c->hasFog());
    EXPECT_FLOAT_EQ(c->getFov(), 35.0f);
}

// Zero rotations come back from the quaternion as -0 as often as 0: written as "0.000000"
// always, so re-saving an unchanged level gives the same bytes and no diff in version control.
TEST_F(LevelFileTest, ZeroRotationsAreNeverNegativeZeroAndResavingGivesTheSameBytes)
{
    KScene* scene = m_level.addNewScene();
    scene->setName("S");
    // Each entry has at least two zero components, and any of them could come back from the
    // quaternion with a minus sign.
    const KVector3 rotations[] = {KVector3(71, 0, 0), KVector3(90, 0, 0), KVector3(0, 0, 0), KVector3(-30, 0, 45),
                                  KVector3(180, 0, 0)};
    for (const KVector3& rotation : rotations)
        scene->addNewCamera()->setEulerRotation(rotation);
    std::string first, second;
    roundTrip("zero.level", &first, &second);
    // The search covers the whole text. Values such as -10.000000 or -30.000000 don't match,
    // because a digit stands between the minus sign and the last 0 before the point.
    EXPECT_EQ(first.find("-0.000000"), std::string::npos) << first;
    EXPECT_EQ(first, second);
}

TEST_F(LevelFileTest, ParentsAreFoundLaterInTheSameSceneOnly)
{
    // "child" names a camera that comes after it, so the link can't be made while its transform is
    // being read; it has to wait until the objects of the scene exist. "orphan" names a light that
    // exists, but in scene B.
    write("parents.level",
          levelText("<Scene name=\"A\">"
                    "<Light name=\"child\"><transform parent=\"later\" /></Light>"
                    "<Light name=\"orphan\"><transform parent=\"inB\" /></Light>"
                    "<Camera name=\"later\" />"
                    "</Scene><Scene name=\"B\"><Light name=\"inB\" /></Scene>"));
    ASSERT_TRUE(xmlLevelLoad(path("parents.level").c_str(), &m_level, true));
    KScene* a = m_level.getSceneByIndex(0);
    ASSERT_NE(a->getLightByName("child")->getParent(), nullptr);
    // Compares addresses, so the parent must be the camera object itself and not just something
    // with the same name.
    EXPECT_EQ(a->getLightByName("child")->getParent(), a->getCameraByName("later"));
    // A parent name that isn't found in the same scene leaves the object without a parent and
    // doesn't fail the load.
    EXPECT_EQ(a->getLightByName("orphan")->getParent(), nullptr);
}

TEST_F(LevelFileTest, DynamicScenesPreloadOnlyWhenCurrent)
{
    struct Case
    {
        const char* data;
        int currentScene;
        // The expected answer of isWaitingForData, the same for the mesh and for the sound.
        bool waiting;
    } cases[] = {
        {"Dynamic", 0, true},
        {"Stream", 0, true},
        {"Static", 0, false},
        {"Dynamic", 1, false},
    };
    // The resources sit in the scene with index 1. While scene 0 is current, Dynamic and Stream
    // leave them waiting and Static doesn't; once scene 1 is current, a Dynamic scene no longer
    // leaves them waiting either.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.data) + " current " + std::to_string(c.currentScene));
        write("preload.level",
              levelText(std::string("<Scene name=\"first\" /><Scene name=\"second\"><properties data=\"") + c.data +
                            "\" /><Entity name=\"e\" file=\"box.mesh\" /><Sound name=\"s\" file=\"beep.wav\" /></Scene>",
                        c.currentScene));
        // A new level for each case, so that resources loaded in one round can't change the answer
        // in the next.
        KLevel level;
        ASSERT_TRUE(xmlLevelLoad(path("preload.level").c_str(), &level, true));
        KScene* second = level.getSceneByIndex(1);
        EXPECT_EQ(level.isWaitingForData(second->getEntityByIndex(0)->getMeshRef()), c.waiting);
        EXPECT_EQ(level.isWaitingForData(second->getSoundByIndex(0)->getSoundRef()), c.waiting);
    }
}

TEST_F(LevelFileTest, ValuesAreClampedAndMissingComponentsDefault)
{
    write("values.level",
          levelText("<Scene name=\"A\"><properties data=\"Unknown\" gravity=\"1\" />"
                    "<Light name=\"l\"><transform scale=\"2\" position=\"1 2 3 4\" rotation=\"10 20 30\" />"
                    "<properties spotAngle=\"200\" spotExponent=\"-1\" shadowBias=\"5\" shadowQuality=\"7\" /></Light>"
                    "<Light name=\"m\"><properties shadow=\"yes\" shadowBias=\"5\" /></Light>"
                    "<Camera name=\"c\"><properties clearColor=\"1\" ortho=\"TRUE\" /></Camera>"
                    "<Text name=\"t\"><properties color=\"1 0 0\" align=\"Middle\" /></Text>"
                    "</Scene>"));
    ASSERT_TRUE(xmlLevelLoad(path("values.level").c_str(), &m_level, true));
    KScene* s = m_level.getSceneByIndex(0);
    // An unknown mode falls back to Static, and the load still succeeds.
    EXPECT_EQ(s->getDataMode(), K_DATA_STATIC);
    EXPECT_FLOAT_EQ(s->getGravity().x, 1.0f);
    // With gravity="1" the missing components become 0; they don't keep the default of -10 along
    // z.
    EXPECT_FLOAT_EQ(s->getGravity().z, 0.0f);
    KOLight* l = s->getLightByName("l");
    // Values out of range move to the nearest limit: 200 becomes 180, an exponent of -1 becomes 0
    // and a bias of 5 becomes 1.
    EXPECT_FLOAT_EQ(l->getSpotAngle(), 180.0f);
    EXPECT_FLOAT_EQ(l->getSpotExponent(), 0.0f);
    EXPECT_FLOAT_EQ(l->getShadowBias(), 1.0f);
    // A quality of 7 is not kept either: it comes back as 256.
    EXPECT_EQ(l->getShadowQuality(), 256);
    EXPECT_FLOAT_EQ(l->getScale().x, 2.0f);
    // Missing scale components are 0, not 1, so scale="2" gives (2, 0, 0).
    EXPECT_FLOAT_EQ(l->getScale().y, 0.0f);
    EXPECT_FLOAT_EQ(l->getScale().z, 0.0f);
    // Of the position "1 2 3 4" the first three numbers count and the fourth is ignored.
    EXPECT_FLOAT_EQ(l->getPosition().z, 3.0f);
    // The angles pass through a quaternion and back, so they are compared with a tolerance.
    EXPECT_NEAR(l->getEulerRotation().x, 10.0f, 1e-3);
    EXPECT_NEAR(l->getEulerRotation().y, 20.0f, 1e-3);
    EXPECT_NEAR(l->getEulerRotation().z, 30.0f, 1e-3);
    // "yes" does not count as true, and neither does "TRUE" in the camera's ortho below.
    EXPECT_FALSE(s->getLightByName("m")->isCastingShadow());
    // The bias is read and limited even when the light casts no shadow.
    EXPECT_FLOAT_EQ(s->getLightByName("m")->getShadowBias(), 1.0f);
    KOCamera* c = s->getCameraByName("c");
    EXPECT_FLOAT_EQ(c->getClearColor().x, 1.0f);
    EXPECT_FLOAT_EQ(c->getClearColor().y, 0.0f);
    EXPECT_FALSE(c->isOrtho());
    KOText* t = s->getTextByName("t");
    EXPECT_FLOAT_EQ(t->getColor().x, 1.0f);
    EXPECT_FLOAT_EQ(t->getColor().y, 0.0f);
    // A missing fourth colour component becomes 1, while a missing one among the first three
    // becomes 0.
    EXPECT_FLOAT_EQ(t->getColor().w, 1.0f);
    EXPECT_EQ(t->getAlign(), K_ALIGN_LEFT);
}

TEST_F(LevelFileTest, BadFilesFailWithoutTouchingTheLevel)
{
    // The scene that must outlive each failed load.
    m_level.addNewScene()->setName("Keep");
    // In order: no Korvane root, a level without a scene, a scene outside the Level element, a
    // file cut off inside a scene, and an empty file.
    const char* files[] = {
        "<Level><Scene name=\"x\" /></Level>",
        "<Korvane><Level><properties /></Level></Korvane>",
        "<Korvane><Scene name=\"x\" /></Korvane>",
        "<Korvane><Level><Scene name=\"x\">",
        "",
    };
    for (const char* text : files)
    {
        SCOPED_TRACE(text);
        write("bad.level", text);
        EXPECT_FALSE(xmlLevelLoad(path("bad.level").c_str(), &m_level, true));
        // The reader must reject the file before it changes the level: one scene more, or none
        // left, would mean it had already started.
        ASSERT_EQ(m_level.getScenesNumber(), 1u);
        EXPECT_STREQ(m_level.getSceneByIndex(0)->getName(), "Keep");
    }
    EXPECT_FALSE(xmlLevelLoad(path("missing.level").c_str(), &m_level, true));
    EXPECT_EQ(m_level.getScenesNumber(), 1u);
}

TEST_F(LevelFileTest, UnresolvedResourcesAndBehaviorsAreWrittenBack)
{
    // None of the three resource files exists, and of the three behaviours only "AllKinds" is
    // registered. The load has to succeed all the same, so that saving the level on a machine that
    // lacks files or plugins loses nothing.
    write("unresolved.level",
          levelText("<Scene name=\"A\">"
                    "<Sound name=\"s\" file=\"sounds/gone.wav\" />"
                    "<Entity name=\"e\" file=\"meshs/gone.mesh\">"
                    "<Behavior name=\"FromAPlugin\"><properties speed=\"2.000000\" who=\"a &amp; b\" /></Behavior>"
                    "<Behavior name=\"AllKinds\"><properties count=\"3\" /></Behavior>"
                    "<Behavior name=\"Bare\" />"
                    "</Entity>"
                    "<Text name=\"t\" file=\"fonts/gone.ttf\" />"
                    "</Scene>"));
    ASSERT_TRUE(xmlLevelLoad(path("unresolved.level").c_str(), &m_level, true));
    KScene* s = m_level.getSceneByIndex(0);
    // One known and two unknown behaviours: the unknown ones are counted apart from the real ones.
    EXPECT_EQ(s->getEntityByIndex(0)->getBehaviorsNumber(), 1u);
    EXPECT_EQ(s->getEntityByIndex(0)->getUnresolvedBehaviorsNumber(), 2u);

    ASSERT_TRUE(xmlLevelSave(&m_level, path("saved.level").c_str()));
    std::string saved = read("saved.level");
    // Unknown behaviours keep their places around the known one, in the writer's layout.
    const std::string unknown = "\t\t\t<Behavior name=\"FromAPlugin\">\n"
                                "\t\t\t\t<properties \n"
                                "\t\t\t\t\tspeed=\"2.000000\"\n"
                                "\t\t\t\t\twho=\"a &amp; b\" />\n"
                                "\t\t\t</Behavior>\n";
    // The three positions are compared below, since the saved order must be that of the file:
    // unknown, known, unknown.
    size_t first = saved.find(unknown);
    size_t known = saved.find("\t\t\t<Behavior name=\"AllKinds\">\n\t\t\t\t<properties \n");
    size_t bare = saved.find("\t\t\t<Behavior name=\"Bare\" />\n");
    ASSERT_NE(first, std::string::npos) << saved;
    ASSERT_NE(known, std::string::npos) << saved;
    ASSERT_NE(bare, std::string::npos) << saved;
    EXPECT_LT(first, known);
    EXPECT_LT(known, bare);
    // Names of files that weren't found are written as they came in, still relative.
    EXPECT_NE(saved.find("<Sound name=\"s\" file=\"sounds/gone.wav\">"), std::string::npos);
    EXPECT_NE(saved.find("<Entity name=\"e\" file=\"meshs/gone.mesh\">"), std::string::npos);
    EXPECT_NE(saved.find("<Text name=\"t\" file=\"fonts/gone.ttf\">"), std::string::npos);
    EXPECT_NE(saved.find("<Behavior name=\"FromAPlugin\">"), std::string::npos);

    // A second load and save must change nothing, so text kept for unknown behaviours doesn't grow
    // or shift from one save to the next.
    KLevel copy;
    ASSERT_TRUE(xmlLevelLoad(path("saved.level").c_str(), &copy, true));
    ASSERT_TRUE(xmlLevelSave(&copy, path("again.level").c_str()));
    EXPECT_EQ(read("again.level"), saved);
    ASSERT_EQ(copy.getSceneByIndex(0)->getEntityByIndex(0)->getUnresolvedBehaviorsNumber(), 2u);
    // The behaviour is kept as XML source, with its entities still in place. Escaping it again on
    // saving would turn &amp; into &amp;amp; and break the comparison above.
    EXPECT_NE(std::string(copy.getSceneByIndex(0)->getEntityByIndex(0)->getUnresolvedBehavior(0)).find("a &amp; b"),
              std::string::npos);
}

TEST_F(LevelFileTest, BehaviorVariablesEdgeCases)
{
    KScene* scene = m_level.addNewScene();
    KOLight* light = scene->addNewLight();
    light->setName("l");
    // The flag is static, so it also applies to the behaviour that loading creates further down.
    // The fixture sets it back to false before each test.
    AllKindsBehavior::badName = true;
    light->addBehavior(new AllKindsBehavior(light));
    ASSERT_TRUE(xmlLevelSave(&m_level, path("vars.level").c_str()));
    std::string text = read("vars.level");
    // No texture: no attribute; a quaternion: an empty line; the bad name: left out and logged.
    EXPECT_EQ(text.find("texture="), std::string::npos);
    EXPECT_NE(text.find("\t\t\t\t\tv4=\"0.000000 0.000000 0.000000 0.000000\"\n\t\t\t\t\t\n\t\t\t\t\t\n />\n"),
              std::string::npos);
    EXPECT_EQ(text.find("my var"), std::string::npos);
    // An XML attribute name can't contain a space, so the variable is skipped, and the log has to
    // name it because its value is not in the file.
    EXPECT_TRUE(logged("my var"));

    // The file must still be well formed after the variable was left out, which loading it proves.
    KLevel copy;
    ASSERT_TRUE(xmlLevelLoad(path("vars.level").c_str(), &copy, true));
    EXPECT_EQ(copy.getSceneByIndex(0)->getLightByIndex(0)->getBehaviorsNumber(), 1u);
}

TEST_F(LevelFileTest, FailedSaveKeepsThePreviousFile)
{
    m_level.addNewScene()->setName("Scene-1");
    // The directory doesn't exist, so the save fails before there is any file to keep.
    EXPECT_FALSE(xmlLevelSave(&m_level, path("no/such/dir/a.level").c_str()));

    write("keep.level", "previous");
    // A save that succeeds must replace the old content completely, with nothing of "previous"
    // left over.
    ASSERT_TRUE(xmlLevelSave(&m_level, path("keep.level").c_str()));
    EXPECT_EQ(read("keep.level"), EMPTY_LEVEL);
    // Every entry, hidden ones too: no temporary file may be left.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".ksave-", 0), std::string::npos) << entry.path();
}

// The text reaches the file in large chunks: a write refused in the first chunk, a later one or
// the last must each fail the save and keep the previous file.
TEST_F(LevelFileTest, WriteRefusedPartWayFailsTheSaveAndKeepsThePreviousFile)
{
    KScene* scene = m_level.addNewScene();
    // The lights are there for their size alone: 2000 of them at 300 bytes or more each make a
    // file of over 600000 bytes.
    for (int i = 0; i < 2000; i++)
        scene->addNewLight()->setName(("Light" + std::to_string(i)).c_str());
    ASSERT_TRUE(xmlLevelSave(&m_level, path("big.level").c_str()));
    size_t size = read("big.level").size();
    // Keeps the limits below meaningful: 300000 must fall well inside the file, with much text
    // still to write after it.
    ASSERT_GT(size, 600000u);
    // size - 1 leaves room for everything but the last byte, so only the end of the text is
    // refused. The size of big.level serves as the measure because the same level is saved under
    // the other name.
    for (size_t limit : {size_t(4096), size_t(300000), size - 1})
        expectRefusedWriteKeepsPrevious("keep.level", limit,
                                        [&](const char* file) { return xmlLevelSave(&m_level, file); });
}

TEST_F(LevelFileTest, LoaderEntryPointClearsTheLevel)
{
    // Puts one mesh reference into the level, so that the check below can tell whether loading
    // removed it.
    m_level.loadMesh(path("box.mesh").c_str());
    write("one.level", levelText("<Scene name=\"only\" />"));
    // The entry point drops what the level held before: the mesh reference is gone and only the
    // scene from the file is left.
    ASSERT_TRUE(xmlLevelLoadEntry(path("one.level").c_str(), &m_level));
    EXPECT_EQ(m_level.getMeshManager()->getRefsNumber(), 0u);
    EXPECT_EQ(m_level.getScenesNumber(), 1u);

    m_level.loadMesh(path("box.mesh").c_str());
    // With false as the last argument the mesh loaded just before stays, so one reference remains
    // where the entry point left none.
    ASSERT_TRUE(xmlLevelLoad(path("one.level").c_str(), &m_level, false));
    EXPECT_EQ(m_level.getMeshManager()->getRefsNumber(), 1u);
}

} // namespace
