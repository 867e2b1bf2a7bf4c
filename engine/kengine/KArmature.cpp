/*
 * Holds a mesh's bones and computes their matrices in stages. Linking gives each bone its world
 * matrix, the rest pose stores the inverses of those matrices, and the skin step multiplies the
 * two. Each stage reads what the one before it stored, so a changed pose must be linked again
 * before the skin matrices are updated.
 */
#include "KArmature.h"

#include "KOBone.h"

#include <algorithm>
#include <cstring>

namespace {

enum LinkState : unsigned char
{
    LINK_TODO = 0,
    LINK_DONE = 1
};

} // namespace

KArmature::~KArmature()
{
    clearBones();
}

void KArmature::allocBones(unsigned int count)
{
    clearBones();
    m_bonesCapacity = count;
    // Larger counts still become the limit; the list then grows as bones are added.
    if (count <= 1024)
        m_bones.reserve(count);
}

void KArmature::clearBones()
{
    for (KOBone* bone : m_bones)
        delete bone;
    m_bones.clear();
    m_bonesCapacity = 0;
}

KOBone* KArmature::addNewBone()
{
    // The capacity is 0 until allocBones sets it and after clearBones, so nothing can be added
    // then.
    if (m_bones.size() >= m_bonesCapacity)
        return nullptr;
    KOBone* bone = new KOBone();
    m_bones.push_back(bone);
    return bone;
}

bool KArmature::getBoneId(const char* name, unsigned int* id) const
{
    if (!name)
        return false;
    for (size_t i = 0; i < m_bones.size(); i++)
    {
        if (std::strcmp(m_bones[i]->getName(), name) == 0)
        {
            if (id)
                *id = (unsigned int)i;
            return true;
        }
    }
    return false;
}

bool KArmature::getBoneId(const KOBone* bone, unsigned int* id) const
{
    if (!bone)
        return false;
    auto it = std::find(m_bones.begin(), m_bones.end(), bone);
    if (it == m_bones.end())
        return false;
    if (id)
        *id = (unsigned int)(it - m_bones.begin());
    return true;
}

void KArmature::processBonesLinking()
{
    m_linkState.assign(m_bones.size(), LINK_TODO);
    for (unsigned int id = 0; id < m_bones.size(); id++)
        linkBone(id);
}

// Updates the bone after its not yet updated ancestors, walking up the chain without recursion
// (a long chain must not exhaust the stack). linkTo refuses cycles, so every walk ends.
void KArmature::linkBone(unsigned int id)
{
    std::vector<unsigned char>& state = m_linkState;
    if (state[id] == LINK_DONE)
        return;

    m_chain.clear();
    // Collects the bone and its pending ancestors, child first, stopping at a root or below a
    // parent already done.
    while (true)
    {
        m_chain.push_back(id);
        KObject3d* parent = m_bones[id]->getParent();
        unsigned int parentId = 0;
        if (!parent || parent->getType() != K_OBJECT3D_BONE ||
            !getBoneId(static_cast<KOBone*>(parent), &parentId) || state[parentId] == LINK_DONE)
            break;
        id = parentId;
    }

    // Runs backwards so parents come first. If bone 0 hangs from 1 and 1 from 2, the chain is 0,
    // 1, 2 and is updated as 2, 1, 0; the later calls for 1 and 2 return at once.
    for (size_t i = m_chain.size(); i-- > 0;)
    {
        KOBone* link = m_bones[m_chain[i]];
        KObject3d* parent = link->getParent();
        unsigned int parentId = 0;
        bool inArmature = parent && parent->getType() == K_OBJECT3D_BONE &&
                          getBoneId(static_cast<KOBone*>(parent), &parentId);
        // A parent outside the armature contributes nothing: the bone's local matrix becomes its
        // world matrix.
        if (inArmature)
            link->updateMatrix();
        else
            link->setMatrix(link->computeLocalMatrix());
        state[m_chain[i]] = LINK_DONE;
    }
}

void KArmature::constructBonesInversePoseMatrix()
{
    processBonesLinking();
    for (KOBone* bone : m_bones)
        bone->setInversePoseMatrix(bone->getMatrix()->getInverse());
}

void KArmature::updateBonesSkinMatrix()
{
    // The inverse stands on the right, so it applies first: a vertex goes from the rest pose into
    // the bone's space, then out to the current pose.
    for (KOBone* bone : m_bones)
        bone->setSkinMatrix((*bone->getMatrix()) * (*bone->getInversePoseMatrix()));
}
