// KMeshRef: a mesh shared by file name. update() rereads the file through the engine's mesh
// loader chain (XML, binary, imported formats), so an edited mesh file shows at once.
//
// Ownership: the reference owns its mesh (never null) and destroys it with itself; a level's mesh
// manager owns the reference. Entities point at the reference, not at the mesh.
#pragma once

#include "KDataRef.h"

class KMesh;

class KMeshRef : public KDataRef
{
public:
    // Takes ownership of mesh; null gives the reference a new empty mesh.
    static KMeshRef* getNew(KMesh* mesh, const char* filename);

    // Reads the file into a new mesh that replaces the current one only when a loader accepts
    // the file; false (mesh kept as it was) otherwise, so a half-written file never empties a
    // mesh in use.
    bool load();
    void update() override { load(); }
    // Empties the mesh (the object stays).
    void clear() override;
    void destroy() override;

    // Never null. A successful load replaces the object: fetch it again rather than keeping it.
    KMesh* getMesh() const { return m_mesh; }

private:
    KMeshRef(KMesh* mesh, const char* filename);
    ~KMeshRef() override;

    KMesh* m_mesh;
};
