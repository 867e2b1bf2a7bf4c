// KArmature: the skeleton of a mesh: its bones (KOBone), linked to each other as parent and
// children in the mesh's space. It computes the bones' world matrices through the bone chain,
// their rest-pose inverses and the skin matrices that skinning applies.
//
// Ownership: the armature owns its bones and frees them; bone links point only inside the
// armature. Bones may be added in any order: a child may come before its parent.
#pragma once

#include <vector>

class KOBone;

class KArmature
{
public:
    KArmature() = default;
    ~KArmature();
    KArmature(const KArmature&) = delete;
    KArmature& operator=(const KArmature&) = delete;

    // Frees the bones and makes room for count of them.
    void allocBones(unsigned int count);
    void clearBones();
    // A new unlinked bone at the rest transform; null (nothing added) when the allocated count
    // is reached.
    KOBone* addNewBone();
    unsigned int getBonesNumber() const { return (unsigned int)m_bones.size(); }
    // Null when index is out of range.
    KOBone* getBone(unsigned int index) const { return index < m_bones.size() ? m_bones[index] : nullptr; }
    // Index of the first bone of that name; false (id untouched) when none has it or name is null.
    bool getBoneId(const char* name, unsigned int* id) const;
    // Index of that bone; false (id untouched) when it is not one of this armature's.
    bool getBoneId(const KOBone* bone, unsigned int* id) const;

    // World matrix of every bone = parent's world matrix × its local matrix, parents first. A
    // bone whose parent is not in this armature is a root.
    void processBonesLinking();
    // Takes the current pose as the rest pose: links the bones, then stores the inverse of each
    // bone's world matrix as its inverse pose matrix.
    void constructBonesInversePoseMatrix();
    // Skin matrix of every bone = its world matrix × its inverse pose matrix (identity at rest).
    void updateBonesSkinMatrix();

private:
    void linkBone(unsigned int id);

    unsigned int m_bonesCapacity = 0;
    std::vector<KOBone*> m_bones;
    // Working lists reused by processBonesLinking (no allocation per frame once grown).
    std::vector<unsigned char> m_linkState;
    std::vector<unsigned int> m_chain;
};
