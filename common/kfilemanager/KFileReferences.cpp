/*
 * Lists the files that a level or mesh file names by walking its XML. Both entry points parse
 * through openKorvane, look for their own element under the root, and hand each name to add, which
 * skips empty names and resolves the others against a directory. Results are appended to the
 * caller's vector, which is not cleared first, so several files can be gathered into one list.
 */
#include "KFileReferences.h"
#include "KXmlRead.h"

#include "KTools.h"

#include <cstring>

namespace
{
// Has to stay equal to what KBLua::getName returns, or script references would no longer be
// recognised.
const char* const LUA_BEHAVIOR = "LuaScript";

// Fills document for the caller and writes error only when it returns false.
bool openKorvane(pugi::xml_document* document, const std::string& path, std::string* error)
{
    std::string reason;
    if (!xmlParseFile(document, path.c_str(), &reason))
    {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    pugi::xml_node root = document->document_element();
    if (!root || std::strcmp(root.name(), "Korvane") != 0)
    {
        *error = path + " is no Korvane file";
        return false;
    }
    return true;
}

void add(std::vector<KFileReference>* references, const std::string& owner, const char* kind, const char* written,
         const std::string& directory)
{
    if (!written || !written[0])
        return;
    // Keeps the name as written next to the resolved path, so a report can quote what the file
    // really says.
    references->push_back({owner, kind, written, getGlobalFilename(directory, std::string(written))});
}
}

bool KFileReferences::readLevel(const std::string& levelFile, const std::string& projectDirectory,
                                std::vector<KFileReference>* references, std::string* error)
{
    pugi::xml_document document;
    if (!openKorvane(&document, levelFile, error))
        return false;
    pugi::xml_node level = document.document_element().child("Level");
    if (!level)
    {
        *error = levelFile + " is no level file";
        return false;
    }
    const std::string directory = getRepertory(levelFile);
    for (pugi::xml_node scene = level.child("Scene"); scene; scene = scene.next_sibling("Scene"))
    {
        // In pugixml a missing child or attribute yields an empty value instead of a null pointer.
        // Such chains need no tests, and add drops the empty name.
        add(references, std::string("scene ") + scene.attribute("name").value(), "script",
            scene.child("script").attribute("file").value(), directory);
        for (pugi::xml_node object = scene.first_child(); object; object = object.next_sibling())
        {
            // Stays null for elements that name no file of their own, such as a Light; their
            // behaviours are searched all the same.
            const char* kind = nullptr;
            if (std::strcmp(object.name(), "Entity") == 0)
                kind = "mesh";
            else if (std::strcmp(object.name(), "Sound") == 0)
                kind = "sound";
            else if (std::strcmp(object.name(), "Text") == 0)
                kind = "font";
            const std::string name = object.attribute("name").value();
            if (kind)
                add(references, name, kind, object.attribute("file").value(), directory);
            // A scriptFile is resolved against the project directory, unlike the names above,
            // because KBLua joins it to the working directory and not to the level's.
            for (pugi::xml_node behavior = object.child("Behavior"); behavior;
                 behavior = behavior.next_sibling("Behavior"))
                if (std::strcmp(behavior.attribute("name").value(), LUA_BEHAVIOR) == 0)
                    add(references, name, "LuaScript scriptFile",
                        behavior.child("properties").attribute("scriptFile").value(), projectDirectory);
        }
    }
    return true;
}

bool KFileReferences::readMesh(const std::string& meshFile, std::vector<KFileReference>* references,
                               std::string* error)
{
    pugi::xml_document document;
    if (!openKorvane(&document, meshFile, error))
        return false;
    pugi::xml_node mesh = document.document_element().child("Mesh");
    if (!mesh)
    {
        *error = meshFile + " is no mesh file";
        return false;
    }
    const std::string directory = getRepertory(meshFile);
    // A mesh without an Animation element skips the three animation files and goes on to its
    // textures.
    if (pugi::xml_node animation = mesh.child("Animation"))
    {
        add(references, "", "armature animation", animation.child("ArmatureAnim").attribute("file").value(),
            directory);
        add(references, "", "textures animation", animation.child("TextureAnim").attribute("file").value(),
            directory);
        add(references, "", "materials animation", animation.child("MaterialAnim").attribute("file").value(),
            directory);
    }
    // The name sits on the image child; a Texture without one adds nothing.
    for (pugi::xml_node texture = mesh.child("Textures").child("Texture"); texture;
         texture = texture.next_sibling("Texture"))
        add(references, "", "texture", texture.child("image").attribute("filename").value(), directory);
    return true;
}
