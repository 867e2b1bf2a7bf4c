/*
 * Tracks material values per mesh by copying them out of the live materials and writing them back.
 * A mesh enters through noteMesh(); from then on record() and restore() move its values between
 * the materials and the undo slots, while unsavedMeshes() and markSaved() compare and update the
 * values known to be on disk. Meshes that were never noted are not touched.
 */
#include "MaterialEdits.h"

#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"

bool MaterialValues::operator==(const MaterialValues& other) const
{
    return emit == other.emit && diffuse == other.diffuse && specular == other.specular &&
           opacity == other.opacity && shininess == other.shininess;
}

MaterialEdits::MeshValues MaterialEdits::read(const KMesh* mesh)
{
    MeshValues values;
    // A null mesh gives an empty list, and write() likewise does nothing for null.
    for (unsigned int i = 0; mesh && i < mesh->getMaterialsNumber(); i++)
    {
        const KMaterial* material = mesh->getMaterial(i);
        MaterialValues v;
        v.emit = material->getEmit();
        v.diffuse = material->getDiffuse();
        v.specular = material->getSpecular();
        v.opacity = material->getOpacity();
        v.shininess = material->getShininess();
        values.push_back(v);
    }
    return values;
}

void MaterialEdits::write(KMesh* mesh, const MeshValues& values)
{
    for (unsigned int i = 0; mesh && i < mesh->getMaterialsNumber() && i < values.size(); i++)
    {
        KMaterial* material = mesh->getMaterial(i);
        material->setEmit(values[i].emit);
        material->setDiffuse(values[i].diffuse);
        material->setSpecular(values[i].specular);
        material->setOpacity(values[i].opacity);
        material->setShininess(values[i].shininess);
    }
}

MaterialEdits::MaterialEdits(unsigned int slots) : m_slots(slots)
{
}

void MaterialEdits::noteMesh(KMeshRef* ref)
{
    if (!ref)
        return;
    // A second note must not replace the first values, since the materials may have been changed
    // by then.
    for (const Mesh& mesh : m_meshes)
        if (mesh.ref == ref)
            return;
    Mesh mesh;
    mesh.ref = ref;
    mesh.original = read(ref->getMesh());
    // The two copies part later: markSaved() moves onDisk forward, while original keeps the first
    // values for restore().
    mesh.onDisk = mesh.original;
    m_meshes.push_back(mesh);
}

void MaterialEdits::record(int slot)
{
    if (slot < 0 || slot >= (int)m_slots.size())
        return;
    // Slots are reused, so the values of the earlier state go first.
    m_slots[slot].clear();
    for (const Mesh& mesh : m_meshes)
        m_slots[slot].emplace_back(mesh.ref, read(mesh.ref->getMesh()));
}

void MaterialEdits::restore(int slot)
{
    if (slot < 0 || slot >= (int)m_slots.size())
        return;
    for (const Mesh& mesh : m_meshes)
    {
        // A slot without this mesh was recorded before the mesh was noted, so the first values
        // apply, not the last saved ones. Say opacity was 1.0 when noted, then set to 0.5 and
        // saved: restoring such a slot gives 1.0, and unsavedMeshes() lists the mesh because
        // onDisk is 0.5.
        const MeshValues* values = &mesh.original;
        for (const auto& recorded : m_slots[slot])
            if (recorded.first == mesh.ref)
                values = &recorded.second;
        write(mesh.ref->getMesh(), *values);
    }
}

std::vector<KMeshRef*> MaterialEdits::unsavedMeshes() const
{
    std::vector<KMeshRef*> meshes;
    for (const Mesh& mesh : m_meshes)
        if (read(mesh.ref->getMesh()) != mesh.onDisk)
            meshes.push_back(mesh.ref);
    return meshes;
}

void MaterialEdits::markSaved(KMeshRef* ref)
{
    for (Mesh& mesh : m_meshes)
        if (mesh.ref == ref)
            mesh.onDisk = read(ref->getMesh());
}

void MaterialEdits::clear()
{
    m_meshes.clear();
    // Only the contents go. The number of slots must stay, as record() and restore() check their
    // index against it.
    for (auto& slot : m_slots)
        slot.clear();
}
