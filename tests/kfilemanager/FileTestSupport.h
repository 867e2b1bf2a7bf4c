// Helpers for the file format tests: a fixture that wires the engine singleton with small tagged
// resource loaders (a file "<tag> N") plus the XML mesh and animation readers, gives it a level
// and leaves it clean afterwards; and a behaviour exposing one variable of every kind.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "KAnimFile.h"
#include "KBehavior.h"
#include "KEngine.h"
#include "KFileTools.h"
#include "KFont.h"
#include "KImage.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMeshFile.h"
#include "KQuaternion.h"
#include "KSound.h"
#include "KString.h"
#include "KTools.h"
#include "KVariable.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include "TaggedLoaders.h"
#include "TestSupport.h"

namespace filetest {

// The shared tagged loaders: "image W", "sound N" and "font N" files.
using ktest::loadTaggedFont;
using ktest::loadTaggedImage;
using ktest::loadTaggedSound;

// One variable of every kind; setting `label` to "more" adds the float "extra" (as a script
// behaviour's list changes with its script name), and `badName` adds a variable "my var".
class AllKindsBehavior : public KBehavior
{
public:
    explicit AllKindsBehavior(KObject3d* owner) : KBehavior(owner) {}
    const char* getName() override { return "AllKinds"; }
    KBehavior* getCopy(KObject3d* owner) override { return new AllKindsBehavior(owner); }
    void update() override {}
    unsigned int getVariablesNumber() override { return (unsigned int)variables().size(); }
    KVariable getVariable(unsigned int id) override
    {
        std::vector<KVariable> list = variables();
        return id < list.size() ? list[id] : KVariable();
    }
    static KBehavior* create(KObject3d* owner) { return new AllKindsBehavior(owner); }

    static bool badName;
    bool flag = false;
    int count = 0;
    unsigned int ucount = 0;
    float speed = 0.0f;
    KString label;
    KVector2 v2;
    KVector3 v3;
    KVector4 v4;
    KQuaternion q;
    KTextureRef* texture = nullptr;
    float extra = 0.0f;
    float bad = 0.0f;

private:
    std::vector<KVariable> variables()
    {
        std::vector<KVariable> list = {
            KVariable("flag", &flag, K_VARIABLE_BOOL),
            KVariable("count", &count, K_VARIABLE_INT),
            KVariable("ucount", &ucount, K_VARIABLE_UINT),
            KVariable("speed", &speed, K_VARIABLE_FLOAT),
            KVariable("label", &label, K_VARIABLE_STRING),
            KVariable("v2", &v2, K_VARIABLE_VEC2),
            KVariable("v3", &v3, K_VARIABLE_VEC3),
            KVariable("v4", &v4, K_VARIABLE_VEC4),
            KVariable("q", &q, K_VARIABLE_QUAT),
            KVariable("texture", &texture, K_VARIABLE_TEXTURE_REF),
        };
        if (badName)
            list.push_back(KVariable("my var", &bad, K_VARIABLE_FLOAT));
        if (std::string(label.getSafeString()) == "more")
            list.push_back(KVariable("extra", &extra, K_VARIABLE_FLOAT));
        return list;
    }
};
inline bool AllKindsBehavior::badName = false;

class FileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEngine();
        KEngine* engine = KEngine::getInstance();
        engine->getImageLoader()->addLoader(loadTaggedImage);
        engine->getSoundLoader()->addLoader(loadTaggedSound);
        engine->getFontLoader()->addLoader(loadTaggedFont);
        engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
        engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
        engine->getTexturesAnimLoader()->addLoader(xmlTexturesAnimLoad);
        engine->getMaterialsAnimLoader()->addLoader(xmlMaterialsAnimLoad);
        engine->getBehaviorManager()->addBehavior("AllKinds", 0, AllKindsBehavior::create);
        engine->setLevel(&m_level);
        AllKindsBehavior::badName = false;
        KLog::setCapture(&m_log);
    }
    void TearDown() override
    {
        KLog::setCapture(nullptr);
        m_level.clear();
        resetEngine();
    }

    static void resetEngine() { ktest::clearEngineLoaders(); }

    std::string path(const std::string& name) const { return m_dir.file(name); }
    void write(const std::string& name, const std::string& text) { ASSERT_TRUE(ktest::writeFile(path(name), text)); }
    std::string read(const std::string& name) const { return ktest::readFile(path(name)); }

    // Runs save with the process's file-size limit at `limit` bytes, so its writes fail past
    // that point as on a full disk, then checks the previous content of name survived alone.
    template <typename Save> void expectRefusedWriteKeepsPrevious(const std::string& name, size_t limit, Save save)
    {
        write(name, "previous");
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = limit;
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool saved = save(path(name).c_str());
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
        EXPECT_FALSE(saved) << "limit " << limit;
        EXPECT_EQ(read(name), "previous") << "limit " << limit;
        // Every entry, hidden ones too: no temporary file may be left.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".ksave-", 0), std::string::npos)
                << entry.path() << ", limit " << limit;
    }

    bool logged(const std::string& part) const
    {
        for (const KLogLine& line : m_log)
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    ktest::ScratchDir m_dir;
    KLevel m_level;
    std::vector<KLogLine> m_log;
};

} // namespace filetest
