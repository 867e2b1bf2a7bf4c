// KOBone: one bone of a mesh armature. Besides the object transform (local to its parent bone,
// world matrix in the mesh's space once KArmature::processBonesLinking has run) it holds the
// inverse of its rest-pose world matrix and the skin matrix (world × inverse pose) that skinning
// applies to the vertices it influences. The armature owns its bones; a bone owns nothing.
#pragma once

#include "KObject3d.h"

class KOBone : public KObject3d
{
public:
    KOBone() = default;
    // Copies the object part (see KObject3d) and both matrices, but not the parent link: the
    // armature that copies bones links the copies among themselves.
    KOBone(const KOBone& bone)
        : KObject3d(bone), m_inversePoseMatrix(bone.m_inversePoseMatrix), m_skinMatrix(bone.m_skinMatrix)
    {
        unLink();
    }

    int getType() override { return K_OBJECT3D_BONE; }

    // Identity until the armature computes it from the rest pose.
    KMatrix4x4* getInversePoseMatrix() { return &m_inversePoseMatrix; }
    const KMatrix4x4* getInversePoseMatrix() const { return &m_inversePoseMatrix; }
    void setInversePoseMatrix(const KMatrix4x4& matrix) { m_inversePoseMatrix = matrix; }

    // Identity until the armature computes it.
    KMatrix4x4* getSkinMatrix() { return &m_skinMatrix; }
    const KMatrix4x4* getSkinMatrix() const { return &m_skinMatrix; }
    void setSkinMatrix(const KMatrix4x4& matrix) { m_skinMatrix = matrix; }

private:
    KMatrix4x4 m_inversePoseMatrix;
    KMatrix4x4 m_skinMatrix;
};
