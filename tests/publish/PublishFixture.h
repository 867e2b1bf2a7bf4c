// A small project written the way the editor writes one, and the engine wired the way the editor
// wires it for publishing: a project file, two levels (one in a sub-folder), an XML mesh with a
// texture and an armature animation, a texture in maps, a sound, a script, a shader, a font, a
// plugins folder and Game.so; beside it an "editor directory" holding a fake player whose three
// fields hold their placeholders, and a library "libfake.so". The engine's system context works
// in the project directory and its package manager is a KPackageManagerNPK; both, the level and
// the loader chains are put back when the test ends.
#pragma once

#include "KPackageManagerNPK.h"
#include "KPublishSystemContext.h"
#include "TestSupport.h"

#include "KDataLoader.h"
#include "KLevel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KPublisher.h"

namespace publishtest
{
// Entity name -> decoded bytes of every entity of a package file; empty when it cannot be read.
std::map<std::string, std::string> readPackage(const std::string& path);

// The korvane-editor program of this build; empty when it was not built.
std::string editorProgram();

// Every file below the folder (hidden ones too) with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder);

// The fake player: leading bytes, the three fields, and trailing bytes that hold a '[' with fewer
// than 64 bytes after it.
std::string fakePlayer();

class PublishFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string project(const std::string& relative = "") const { return m_projectDir + relative; }
    std::string editor(const std::string& relative = "") const { return m_editorDir + relative; }
    std::string projectFile() const { return project("game.kproj"); }
    std::string published(const std::string& relative = "") const { return project("published/") + relative; }

    // Rewrites the project file with that renderer (and the standard start level).
    void writeProject(const std::string& renderer);
    // Publishes with the standard steps; true when every step succeeded.
    bool publish();

    // The names the published package must hold.
    static std::vector<std::string> expectedEntities();

    ktest::ScratchDir m_scratch;
    std::string m_projectDir;
    std::string m_editorDir;
    std::unique_ptr<KPublishSystemContext> m_system;
    KPackageManagerNPK m_packageManager;
    KLevel m_level;
    std::unique_ptr<KPublisher> m_publisher;

private:
    void writeAssets();
    void wireEngine();

    KDataLoader m_keptLoaders[8];
};
}
