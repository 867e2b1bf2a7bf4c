// The importer tests' fixture: the engine singleton wired with the real image decoders, the XML
// mesh and armature animation readers and the assimp mesh loader, a level with one current scene
// and a scratch project directory served as the working directory; everything is unplugged after
// each test. Helpers find meshes and bones by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KAnimFile.h"
#include "KAssimpMeshLoader.h"
#include "KEngine.h"
#include "KImageLoader.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMeshFile.h"
#include "KScene.h"
#include "KSystemContext.h"

#include "TestSupport.h"

namespace importtest {

// The working directory the importer writes below (the project directory in the editor).
class ProjectSystemContext : public KSystemContext
{
public:
    explicit ProjectSystemContext(const std::string& directory) : m_directory(directory) {}
    void getScreenSize(unsigned int* width, unsigned int* height) const override { *width = *height = 0; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return m_directory.c_str(); }
    unsigned int getSystemTick() const override { return 0; }

private:
    std::string m_directory;
};

class ImporterFixture : public ::testing::Test
{
protected:
    ImporterFixture() : m_system(m_project.path()) {}

    void SetUp() override
    {
        resetEngine();
        KEngine* engine = KEngine::getInstance();
        engine->getImageLoader()->addLoader(K_loadImage);
        engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
        engine->getMeshLoader()->addLoader(assimpMeshLoad);
        engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
        engine->setSystemContext(&m_system);
        engine->setLevel(&m_level);
        m_level.addNewScene();
        m_level.setCurrentSceneId(0);
        KLog::setCapture(&m_log);
    }
    void TearDown() override
    {
        KLog::setCapture(nullptr);
        m_level.clear();
        resetEngine();
    }

    static void resetEngine()
    {
        KEngine* engine = KEngine::getInstance();
        engine->getImageLoader()->clear();
        engine->getMeshLoader()->clear();
        engine->getArmatureAnimLoader()->clear();
        engine->setSystemContext(nullptr);
        engine->setLevel(nullptr);
    }

    static std::string mesh(const std::string& relative) { return ktest::testdata("meshes/" + relative); }
    // Where an import of the file of that name lands.
    std::string importDir(const std::string& name) const { return m_project.path() + "/meshs/" + name + "/"; }

    bool logged(int level, const std::string& part) const
    {
        for (const KLogLine& line : m_log)
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    ktest::ScratchDir m_project;
    ProjectSystemContext m_system;
    KLevel m_level;
    std::vector<KLogLine> m_log;
};

} // namespace importtest
