// The package manager, its file-open hook and KPackageFile, driven the way the engine uses them.
#include "KEngine.h"
#include "KFile.h"
#include "KFileTools.h"
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "KPackage.h"
#include "KPackageEntity.h"
#include "KPackageFile.h"
#include "KPackageFileOpenHook.h"
#include "KPackageManagerNPK.h"
#include "KSystemContext.h"
#include "KTools.h"
#include "NpkTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>

namespace {

// The engine's system service reduced to the working directory the hook resolves names against.
class WorkingDirectoryContext : public KSystemContext
{
public:
    explicit WorkingDirectoryContext(std::string dir) : m_dir(std::move(dir)) {}
    void getScreenSize(unsigned int* w, unsigned int* h) const override { *w = *h = 0; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    // The pointer refers to m_dir and stays good while this object lives, since the string isn't
    // changed after construction.
    const char* getWorkingDirectory() const override { return m_dir.c_str(); }
    unsigned int getSystemTick() const override { return 0; }

private:
    std::string m_dir;
};

std::string readAll(KFile* file)
{
    std::string out;
    // A buffer this small makes the test contents take more than one read: "png bytes" arrives as
    // 7 and then 2 bytes. A read of 0 ends the loop.
    char buffer[7];
    size_t n;
    while ((n = K_fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.append(buffer, n);
    return out;
}

// Members are built in the order they are declared: project must stay first because packagePath
// and system take their paths from it. The engine is given plain pointers to system and manager,
// so they have to be withdrawn before the fixture is destroyed.
class NpkManager : public ::testing::Test
{
protected:
    ktest::ScratchDir project;
    std::string packagePath = project.file("game.npk");
    WorkingDirectoryContext system{project.path()};
    KPackageManagerNPK manager{npktest::testSettings()};

    void SetUp() override
    {
        // The working directory and the manager are in place before init registers the file-open
        // hook, so no file is opened through a hook that lacks them.
        KEngine::getInstance()->setSystemContext(&system);
        KEngine::getInstance()->setPackageManager(&manager);
        manager.init();
    }
    void TearDown() override
    {
        // Cleanup comes first, while the engine still knows both objects; only then are the
        // pointers to them cleared.
        manager.cleanup();
        KEngine::getInstance()->setPackageManager(nullptr);
        KEngine::getInstance()->setSystemContext(nullptr);
    }

    // Packs files (relative name -> bytes) written into a staging folder, not the project.
    void pack(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The staging folder must outlive closePackage, which reads the sources as it saves.
        // Keeping them out of the project means a later read there can be answered only by the
        // package. A failed ASSERT leaves this helper but not the test that called it.
        ktest::ScratchDir staging;
        // The package file needn't exist: a new record is returned, and the file is first written
        // when the record is closed.
        KPackage* record = manager.openPackage(packagePath.c_str());
        ASSERT_NE(record, nullptr);
        for (const auto& f : files)
        {
            std::string path = staging.file(f.first);
            createDirectory(getRepertory(path).c_str(), true);
            ASSERT_TRUE(ktest::writeFile(path, f.second));
            ASSERT_NE(manager.addFileToPackage(path.c_str(), record, f.first.c_str()), nullptr) << f.first;
        }
        // Closing saves but doesn't mount anything, so a test still has to call loadPackage to
        // read the files back.
        ASSERT_TRUE(manager.closePackage(record));
    }
};

} // namespace

TEST_F(NpkManager, EngineReadsMountedFilesThroughTheHook)
{
    pack({{"levels/start.level", "<Korvane version=\"3.0\"/>"}, {"maps/a.png", "png bytes"}});
    ASSERT_EQ(K_getFileOpenHook(), manager.getFileOpenHook());
    ASSERT_NE(manager.loadPackage(packagePath.c_str()), nullptr);
    EXPECT_EQ(manager.loadPackage(packagePath.c_str()), nullptr); // one slot

    // Absolute or relative to the working directory, any case, backslashes: all the same entity.
    for (std::string path : {project.file("levels/start.level"), std::string("levels/start.level"),
                             project.path() + "/./LEVELS\\start.LEVEL"})
    {
        // The text comes in an array that the caller must release with delete[].
        char* text = readTextFile(path.c_str());
        ASSERT_NE(text, nullptr) << path;
        EXPECT_STREQ(text, "<Korvane version=\"3.0\"/>");
        delete[] text;
    }
    KFile* file = K_fopen(project.file("maps/a.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The type of the returned object tells who served the file: a KPackageFile comes from the
    // package, anything else from the disk.
    EXPECT_NE(dynamic_cast<KPackageFile*>(file), nullptr);
    EXPECT_EQ(readAll(file), "png bytes");
    EXPECT_EQ(K_fclose(file), 0);

    // Not in the package: the disk serves it.
    ASSERT_TRUE(ktest::writeFile(project.file("loose.txt"), "loose"));
    char* loose = readTextFile(project.file("loose.txt").c_str());
    ASSERT_NE(loose, nullptr);
    EXPECT_STREQ(loose, "loose");
    delete[] loose;
    // Neither the package nor the disk has this name, so the open fails as an ordinary one would.
    EXPECT_EQ(K_fopen(project.file("maps/none.png").c_str(), "rb"), nullptr);

    manager.unmountPackage(manager.getMountedPackage());
    EXPECT_EQ(manager.getMountedPackage(), nullptr);
    // With the slot empty the same path goes to the disk, where the file was never written.
    EXPECT_EQ(K_fopen(project.file("maps/a.png").c_str(), "rb"), nullptr);
}

TEST_F(NpkManager, WritingNeverGoesToThePackage)
{
    pack({{"maps/a.png", "packaged"}});
    ASSERT_NE(manager.loadPackage(packagePath.c_str()), nullptr);
    const std::string before = ktest::readFile(packagePath);
    // Packing left no maps folder in the project, and opening a file for writing doesn't create
    // one.
    createDirectory(project.file("maps").c_str());
    for (const char* mode : {"wb", "w", "ab", "r+b"})
    {
        // The file is put back before each mode, since "r+b" needs an existing file.
        ktest::writeFile(project.file("maps/a.png"), "disk");
        KFile* file = K_fopen(project.file("maps/a.png").c_str(), mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(dynamic_cast<KPackageFile*>(file), nullptr) << mode;
        EXPECT_EQ(K_fwrite("new", 1, 3, file), 3u) << mode;
        K_fclose(file);
    }
    EXPECT_EQ(ktest::readFile(packagePath), before);
    KFile* file = K_fopen(project.file("maps/a.png").c_str(), "rb");
    // A copy now lies on disk under the same name, yet reading still yields the packaged bytes:
    // the package wins for reads and the disk for writes.
    EXPECT_EQ(readAll(file), "packaged");
    K_fclose(file);
}

TEST_F(NpkManager, RecordsAndSlots)
{
    EXPECT_EQ(manager.findEntity("x"), nullptr);
    KPackage* record = manager.openPackage(packagePath.c_str());
    ASSERT_NE(record, nullptr);
    // Opening a record for a new package creates nothing on disk until it is closed.
    EXPECT_FALSE(isFileExist(packagePath.c_str()));
    ASSERT_TRUE(ktest::writeFile(project.file("src"), "abc"));
    EXPECT_NE(manager.addFileToPackage(project.file("src").c_str(), record, "a"), nullptr);
    EXPECT_EQ(manager.addFileToPackage(project.file("src").c_str(), record, "A"), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorDuplicateName);
    // A null record is refused, and no entity is created.
    EXPECT_EQ(manager.addFileToPackage(project.file("src").c_str(), nullptr, "b"), nullptr);

    // A record from openPackage can be mounted; its unsaved entity reads from its source.
    ASSERT_EQ(manager.mountPackage(record), record);
    KPackage* second = manager.openPackage(project.file("other.npk").c_str());
    // The slot holds one package at a time; a second mount is refused and doesn't push out the
    // first.
    EXPECT_EQ(manager.mountPackage(second), nullptr);
    EXPECT_NE(manager.findEntity("A"), nullptr);
    manager.unmountPackage(second); // not mounted: left alone
    EXPECT_EQ(manager.getMountedPackage(), record);
    EXPECT_TRUE(manager.closePackage(second));
    // Even a package without entities is written out on closing.
    EXPECT_TRUE(isFileExist(project.file("other.npk").c_str()));

    // Closing the mounted record saves it and empties the slot.
    EXPECT_TRUE(manager.closePackage(record));
    EXPECT_EQ(manager.getMountedPackage(), nullptr);
    KPackage* loaded = manager.loadPackage(packagePath.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(manager.findEntity("a"), nullptr);
    // Unloading a mounted package also empties the slot, so no separate unmount is needed.
    manager.unloadPackage(loaded);
    EXPECT_EQ(manager.getMountedPackage(), nullptr);

    // A file that is not a package is never opened for adding (so never overwritten).
    ASSERT_TRUE(ktest::writeFile(project.file("notes.npk"), "plain text"));
    EXPECT_EQ(manager.openPackage(project.file("notes.npk").c_str()), nullptr);
    EXPECT_EQ(manager.loadPackage(project.file("notes.npk").c_str()), nullptr);
    // A save that fails is reported and leaves the old file.
    KPackage* bad = manager.openPackage(project.file("missing-dir/x.npk").c_str());
    // The missing folder goes unnoticed at this point because nothing is written yet; the failure
    // appears on closing.
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(manager.closePackage(bad));
}

TEST_F(NpkManager, InitTwiceAndCleanupLeaveOtherHooksAlone)
{
    KFileOpenHook* hook = manager.getFileOpenHook();
    // A second init must keep the existing hook, as the registered pointer would otherwise no
    // longer match the manager's own.
    manager.init();
    EXPECT_EQ(manager.getFileOpenHook(), hook);
    EXPECT_EQ(K_getFileOpenHook(), hook);

    KPackageFileOpenHook foreign(&manager);
    K_registerFileOpenHook(&foreign);
    // Cleanup withdraws a hook only if it is still the registered one, so the foreign hook stays
    // in place.
    manager.cleanup();
    EXPECT_EQ(K_getFileOpenHook(), &foreign);
    // The foreign hook is a local object and must be unregistered before it goes out of scope. The
    // init that follows shows that a manager can be started again after cleanup.
    K_registerFileOpenHook(nullptr);
    manager.init();
    EXPECT_NE(K_getFileOpenHook(), nullptr);
}

TEST(NpkPackageFile, ReadSeekTellAtTheEdges)
{
    KPackageFile file(std::vector<unsigned char>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.seek(-4, SEEK_END), 0);
    EXPECT_EQ(file.tell(), 6);
    char buffer[16] = {};
    // Sixteen bytes are asked for and four remain. The buffer was zeroed, so the text ends after
    // "6789".
    EXPECT_EQ(file.read(buffer, 1, 16), 4u);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(file.read(buffer, 1, 1), 0u);

    EXPECT_EQ(file.seek(-11, SEEK_END), 1); // before the start: refused, position kept
    EXPECT_EQ(file.tell(), 10);
    EXPECT_EQ(file.seek(-1, SEEK_SET), 1);
    // An unknown origin is refused just like a negative position, with a result of 1.
    EXPECT_EQ(file.seek(3, 7), 1);
    EXPECT_EQ(file.seek(2, SEEK_SET), 0);
    EXPECT_EQ(file.seek(-1, SEEK_CUR), 0);
    EXPECT_EQ(file.tell(), 1);
    EXPECT_EQ(file.seek(100, SEEK_SET), 0);  // past the end reads nothing
    EXPECT_EQ(file.read(buffer, 1, 4), 0u);

    file.rewind();
    EXPECT_EQ(file.read(buffer, 0, 5), 0u);
    EXPECT_EQ(file.read(buffer, 5, 0), 0u);
    EXPECT_EQ(file.tell(), 0);
    // Twelve bytes are asked for and ten exist. Only whole items are counted, but the two spare
    // bytes are consumed as well, so the position ends at 10 and not at 8.
    EXPECT_EQ(file.read(buffer, 4, 3), 2u); // 8 bytes make two whole items of 4
    EXPECT_EQ(file.tell(), 10);
    // The product of size and count doesn't fit in size_t (SIZE_MAX * 2 wraps to SIZE_MAX - 1),
    // and the call must still report no items.
    EXPECT_EQ(file.read(buffer, SIZE_MAX, 2), 0u);
    // Package files can't be written to: both output calls report that nothing was written.
    EXPECT_EQ(file.write("x", 1, 1), 0u);
    EXPECT_EQ(file.print("%d", 5), 0);
    EXPECT_EQ(file.close(), 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.read(buffer, 1, 1), 0u);

    KPackageFile empty{std::vector<unsigned char>()};
    // An object holding no bytes counts as not open from the start, the same state as after close.
    EXPECT_FALSE(empty.isOpen());
    EXPECT_EQ(empty.read(buffer, 1, 1), 0u);
}
