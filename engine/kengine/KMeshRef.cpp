/*
 * Holds one mesh from constructor to destructor and swaps in a newly loaded one on request, so
 * users keep the reference rather than the mesh.
 */
#include "KMeshRef.h"

#include "KEngine.h"
#include "KMesh.h"

KMeshRef::KMeshRef(KMesh* mesh, const char* filename) : m_mesh(mesh ? mesh : KMesh::getNew())
{
    setFilename(filename);
}

KMeshRef::~KMeshRef()
{
    m_mesh->destroy();
}

KMeshRef* KMeshRef::getNew(KMesh* mesh, const char* filename)
{
    return new KMeshRef(mesh, filename);
}

bool KMeshRef::load()
{
    if (getFilename()[0] == '\0')
        return false;
    KMesh* fresh = KMesh::getNew();
    if (!KEngine::getInstance()->getMeshLoader()->loadData(getFilename(), fresh))
    {
        fresh->destroy();
        return false;
    }
    // Freed only after loading succeeded; pointers into the old mesh end here.
    m_mesh->destroy();
    m_mesh = fresh;
    return true;
}

void KMeshRef::clear()
{
    m_mesh->clear();
}

void KMeshRef::destroy()
{
    delete this;
}
