// MaterialEdits: the material values the editor changed in meshes of the level, kept beside the
// undo ring because materials live in mesh files, not in the level file. For every mesh whose
// materials were applied it remembers the values its file holds (to know which files a level
// save must write) and the values of each undo slot (to put them back on undo and redo).
//
// Ownership: the mesh references belong to the level's mesh manager; they stay while the level
// keeps its resources (undo and redo do), and clear() forgets them before the level is replaced.
#pragma once

#include "KVector3.h"

#include <string>
#include <utility>
#include <vector>

class KMesh;
class KMeshRef;

// The values of one material that the material editor changes.
struct MaterialValues
{
    KVector3 emit;
    KVector3 diffuse;
    KVector3 specular;
    float opacity = 1.0f;
    float shininess = 0.0f;

    bool operator==(const MaterialValues& other) const;
    bool operator!=(const MaterialValues& other) const { return !(*this == other); }
};

class MaterialEdits
{
public:
    using MeshValues = std::vector<MaterialValues>;

    static MeshValues read(const KMesh* mesh);
    // Writes values into the mesh's materials (as many as both have).
    static void write(KMesh* mesh, const MeshValues& values);

    explicit MaterialEdits(unsigned int slots);

    // Call before the first change to ref's materials: they are then what its file holds.
    void noteMesh(KMeshRef* ref);
    // Remembers the present values of every noted mesh as those of slot.
    void record(int slot);
    // Puts back the values of slot; a mesh noted after that slot was recorded gets the values
    // of its file.
    void restore(int slot);
    // The noted meshes whose materials differ from what their files hold.
    std::vector<KMeshRef*> unsavedMeshes() const;
    // ref's file now holds its present values.
    void markSaved(KMeshRef* ref);
    void clear();

private:
    struct Mesh
    {
        KMeshRef* ref = nullptr;
        MeshValues onDisk;
        MeshValues original;
    };
    std::vector<Mesh> m_meshes;
    std::vector<std::vector<std::pair<KMeshRef*, MeshValues>>> m_slots;
};
