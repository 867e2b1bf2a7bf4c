/*
 * Keeps a vertex's bone links in the point's own arrays or on the heap; m_bonesIds differing from
 * m_localIds marks the heap case.
 */
#include "KSkinPoint.h"

#include <new>

void KSkinPoint::allocateBonesLinks(unsigned int count)
{
    clearBonesLinks();
    if (count == 0)
        return;
    if (count > LOCAL_LINKS)
    {
        unsigned short* ids = new (std::nothrow) unsigned short[count]();
        float* weights = new (std::nothrow) float[count]();
        // Both arrays are needed, so if either fails the other is freed and the point stays
        // without links.
        if (!ids || !weights)
        {
            delete[] ids;
            delete[] weights;
            return;
        }
        m_bonesIds = ids;
        m_weights = weights;
    }
    else
    {
        // The local slots may still hold earlier links.
        for (unsigned int i = 0; i < LOCAL_LINKS; i++)
        {
            m_localIds[i] = 0;
            m_localWeights[i] = 0.0f;
        }
    }
    m_bonesNumber = count;
}

void KSkinPoint::clearBonesLinks()
{
    if (m_bonesIds != m_localIds)
    {
        delete[] m_bonesIds;
        delete[] m_weights;
        m_bonesIds = m_localIds;
        m_weights = m_localWeights;
    }
    m_bonesNumber = 0;
}
