/*
 * Exercises the loader chain, the owner of file references and the reload rule driven by file
 * times. The chain hands an untyped pointer to its callbacks, so the test passes a Target through
 * it and compares the recorded calls afterwards. The manager and reload tests share TextRef, which
 * rereads its file on update() and reports its destruction through a counter kept outside the
 * object. File times are set by hand, which keeps the results independent of the clock.
 */
#include "KDataLoader.h"
#include "KDataManager.h"
#include "KDataRef.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// What the loaders of the chain see: the order they ran in and which one should accept.
struct Target
{
    std::vector<int> calls;
    int acceptedBy = 0;
    std::string filename;
};

// Each N yields a separate plain function, so several distinguishable callbacks can sit in one
// chain. The call is recorded before the decision, so loaders that refuse also show up in calls.
template <int N>
bool loader(const char* filename, void* data)
{
    Target* target = static_cast<Target*>(data);
    target->calls.push_back(N);
    if (target->acceptedBy != N)
        return false;
    target->filename = filename;
    return true;
}

// A reference over a text file, which update() reads again.
class TextRef : public KDataRef
{
public:
    // The filename must be set before update(), which reads through getFilename(). Recording the
    // time last gives later comparisons a base that belongs to the text just read. The member
    // initializers run before this body, so updates is 1 once construction ends.
    TextRef(const std::string& filename, int* destroyed) : m_destroyed(destroyed)
    {
        setFilename(filename.c_str());
        update();
        updateTime();
    }
    void update() override
    {
        text = ktest::readFile(getFilename());
        updates++;
    }
    void clear() override { text.clear(); }
    void destroy() override
    {
        (*m_destroyed)++;
        // The counter was raised first because nothing of this object may be touched after the
        // base call.
        KDataRef::destroy();
    }
    std::string text;
    int updates = 0;

private:
    // Not owned: it points at an int in the test, which has to outlive this object.
    int* m_destroyed;
};

// A failed assertion here ends this helper alone; the calling test carries on.
void setModificationTime(const std::string& path, long seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

} // namespace

TEST(KDataLoaderTest, OffersTheFileInOrderUntilOneAccepts)
{
    KDataLoader chain;
    chain.addLoader(loader<1>);
    // A null loader is dropped, which is why four calls leave a count of 3.
    chain.addLoader(nullptr);
    chain.addLoader(loader<2>);
    chain.addLoader(loader<3>);
    EXPECT_EQ(3u, chain.getLoadersNumber());

    const struct
    {
        int acceptedBy;
        bool loaded;
        std::vector<int> calls;
    } cases[] = {
        {1, true, {1}},
        {2, true, {1, 2}},
        {3, true, {1, 2, 3}},
        {0, false, {1, 2, 3}},
    };
    // With acceptedBy 2, loader 1 refuses and loader 2 accepts, so calls is {1, 2} and loader 3 is
    // not asked. The value 0 matches no loader, so the three are tried and the load fails.
    for (const auto& c : cases)
    {
        Target target;
        target.acceptedBy = c.acceptedBy;
        EXPECT_EQ(c.loaded, chain.loadData("meshs/tree.mesh", &target)) << c.acceptedBy;
        EXPECT_EQ(c.calls, target.calls) << c.acceptedBy;
        EXPECT_EQ(c.loaded ? "meshs/tree.mesh" : "", target.filename);
    }

    Target target;
    target.acceptedBy = 1;
    // Loader 1 would accept this target, so the empty call list proves the null name is refused
    // before a loader runs.
    EXPECT_FALSE(chain.loadData(nullptr, &target));
    EXPECT_TRUE(target.calls.empty());

    chain.clear();
    EXPECT_EQ(0u, chain.getLoadersNumber());
    EXPECT_FALSE(chain.loadData("meshs/tree.mesh", &target));
    EXPECT_TRUE(target.calls.empty());
}

TEST(KDataManagerTest, OwnsItsReferencesAndFindsThemByName)
{
    ktest::ScratchDir dir;
    // Declared outside the block so that it is still readable after the manager has gone.
    int destroyed = 0;
    {
        KDataManager manager;
        std::string a = dir.file("a.txt"), b = dir.file("b.txt");
        ktest::writeFile(a, "a");
        ktest::writeFile(b, "b");
        TextRef* refA = new TextRef(a, &destroyed);
        TextRef* refB = new TextRef(b, &destroyed);
        manager.addRef(refA);
        manager.addRef(refB);
        manager.addRef(refA); // held once, so destroyed once
        manager.addRef(nullptr);

        EXPECT_EQ(2u, manager.getRefsNumber());
        EXPECT_EQ(refA, manager.getRef(0));
        EXPECT_EQ(refB, manager.getRef(1));
        EXPECT_EQ(nullptr, manager.getRef(2));
        EXPECT_EQ(refB, manager.getRefByFilename(b.c_str()));
        EXPECT_EQ(nullptr, manager.getRefByFilename(dir.file("c.txt").c_str()));
        EXPECT_EQ(nullptr, manager.getRefByFilename(nullptr));

        manager.clear();
        EXPECT_EQ(2, destroyed);
        EXPECT_EQ(0u, manager.getRefsNumber());

        // Added after clear() to show the manager is still usable; this third object raises the
        // count from 2 to 3 when the block ends.
        manager.addRef(new TextRef(a, &destroyed));
    }
    EXPECT_EQ(3, destroyed); // the manager's end destroys what it still holds
}

TEST(KDataRefTest, ReloadsOnlyWhenTheFileTimeChanges)
{
    ktest::ScratchDir dir;
    std::string path = dir.file("rock.txt");
    ktest::writeFile(path, "first");
    // Has to come before the constructor, which stores the time. The 1000 seconds come back from
    // getTime() as nanoseconds.
    setModificationTime(path, 1000);
    int destroyed = 0;
    TextRef* ref = new TextRef(path, &destroyed);
    EXPECT_EQ(1000LL * 1000000000LL, ref->getTime());
    EXPECT_FALSE(ref->isFileModified());
    EXPECT_FALSE(ref->updateIfModified());
    EXPECT_EQ(1, ref->updates);

    ktest::writeFile(path, "second");
    // Writing stamps the file with the current time, so the explicit value must be set after it.
    // One second more than the stored time is enough to count as modified.
    setModificationTime(path, 1001);
    EXPECT_TRUE(ref->isFileModified());
    EXPECT_TRUE(ref->updateIfModified());
    EXPECT_EQ("second", ref->text);
    EXPECT_EQ(2, ref->updates);
    EXPECT_FALSE(ref->isFileModified());

    // A file that went away is not a change to reload.
    unlink(path.c_str());
    EXPECT_FALSE(ref->isFileModified());
    EXPECT_FALSE(ref->updateIfModified());
    EXPECT_EQ(2, ref->updates);

    ref->incrScore();
    ref->incrScore();
    ref->decScore();
    EXPECT_EQ(1u, ref->getScore());
    // The score is 1 here, so the second decrement meets 0 and must stay there instead of wrapping
    // round as an unsigned value.
    ref->decScore();
    ref->decScore();
    EXPECT_EQ(0u, ref->getScore());
    ref->destroy();
    EXPECT_EQ(1, destroyed);
}
