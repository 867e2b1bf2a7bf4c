// A small game project written by a test the way the editor writes one: a mesh file (xmlMeshSave),
// Lua scripts, a level (xmlLevelSave) holding one scene with a camera, a light and boxes, and the
// project file (ProjectInfo). The level is built in memory here and saved; while it is built the
// engine's working directory is the project directory, so behaviour scripts are found.
#pragma once

#include "KLevel.h"
#include "KSDLSystemContext.h"
#include "KVector3.h"

#include <map>
#include <string>

class KOEntity;
class KOCamera;
class KOLight;
class KScene;

class GameProject
{
public:
    // Creates the folders levels, meshs and scripts in directory.
    explicit GameProject(const std::string& directory);
    ~GameProject();

    const std::string& directory() const { return m_directory; }
    std::string path(const std::string& relative) const { return m_directory + "/" + relative; }

    // meshs/<name>: a box of the given half size, one material of that diffuse colour, glowing
    // in it unless glows is false (then only lights show it). Boxes added with it get its
    // bounding box, as the editor gives an entity its mesh's.
    std::string writeBoxMesh(const std::string& name, const KVector3& half, const KVector3& colour,
                             bool glows = true);
    // The scene's one light, "Light0": a point light at (0, 0, 100) of radius 1000 until changed.
    KOLight* light();
    // scripts/<name>
    void writeScript(const std::string& name, const std::string& text);

    // The scene being built (cleared by saveLevel).
    KScene* scene() { return m_scene; }
    // A camera at position looking down the -Z axis, clearing to blue.
    KOCamera* addCamera(const KVector3& position);
    KOEntity* addBox(const std::string& name, const std::string& meshName, const KVector3& position);
    // Adds a "LuaScript" behaviour running scripts/<script> to the entity.
    void addLuaBehavior(KOEntity* entity, const std::string& script);
    void setSceneScript(const std::string& script);

    // Saves levels/<name> and starts a fresh scene; false when the save fails.
    bool saveLevel(const std::string& name);
    // Writes <name>.kproj with levels/<startLevel> as the start level.
    bool saveProject(const std::string& name, const std::string& startLevel, const std::string& renderer = "");

private:
    void newScene();

    std::string m_directory;
    KSDLSystemContext m_system;
    KLevel m_level;
    KScene* m_scene = nullptr;
    std::map<std::string, KVector3> m_meshHalves;
};
