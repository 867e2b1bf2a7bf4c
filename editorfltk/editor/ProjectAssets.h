// ProjectAssets: keeps what a level uses inside the project folder, so the project holds
// everything its game needs. A file that already lies inside the project (symbolic links
// followed) is used where it is. A file from outside is copied into the project folder of its
// kind ("maps", "fonts", "sounds", "scripts") under its own name; when that name holds a file with
// other bytes, under the first free or identical "<stem>_<n><extension>" (n = 1, 2, ...); a file
// with the same bytes already there is reused, not copied again. Bytes the project does not have
// as a file yet (a model's embedded texture) are stored the same way.
//
// Used by Add Text, Add Sound, a LuaScript's scriptFile, the scene script and the mesh import
// (for the textures of the model); the project check asks contains() too. Owns nothing; the
// folder is created when missing.
#pragma once

#include <cstddef>
#include <string>

class ProjectAssets
{
public:
    // The project directory, with or without a trailing '/'.
    explicit ProjectAssets(const std::string& projectDirectory);

    // True when path (relative paths taken from the project directory) names something that
    // lies inside the project once every symbolic link is followed. A missing file is judged by
    // its directories as far as they exist.
    bool contains(const std::string& path) const;

    // The absolute path the project uses for file: the file itself when it lies inside the
    // project, else its copy in folder. Empty when the file cannot be read or the copy cannot be
    // made; error (when given) then says why, naming the file.
    std::string bringIn(const std::string& file, const std::string& folder, std::string* error = nullptr) const;

    // Stores size bytes as folder/name by the same naming rules; returns the absolute path of
    // the file holding them, empty (with error) when it cannot be written.
    std::string store(const unsigned char* bytes, size_t size, const std::string& name, const std::string& folder,
                      std::string* error = nullptr) const;

    // path relative to the project directory when it lies inside it (as scripts/spin.lua), else
    // path unchanged.
    std::string relative(const std::string& path) const;

    // The project directory, ending with '/'.
    const std::string& getDirectory() const { return m_directory; }

private:
    // The first "<folder>/<stem>[_<n>]<extension>" that is free or holds exactly these bytes;
    // *identical tells which.
    std::string findSlot(const std::string& folder, const std::string& name, const unsigned char* bytes, size_t size,
                         bool* identical) const;
    std::string absolute(const std::string& path) const;

    std::string m_directory;
    // m_directory with its links resolved (as realpath gives it), ending with '/'.
    std::string m_resolved;
};
