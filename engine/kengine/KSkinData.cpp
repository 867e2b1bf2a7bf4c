/*
 * Holds skin points in one array whose count is set only after allocation succeeds, so getPoint's
 * range check also covers the empty table.
 */
#include "KSkinData.h"

#include "KSkinPoint.h"

#include <new>

// Defined here, where KSkinPoint is complete, as deleting the array requires.
KSkinData::KSkinData() = default;
KSkinData::~KSkinData() = default;

KSkinPoint* KSkinData::allocPoints(unsigned int count)
{
    clearPoints();
    if (count == 0)
        return nullptr;
    m_points.reset(new (std::nothrow) KSkinPoint[count]);
    if (!m_points)
        return nullptr;
    m_pointsNumber = count;
    return m_points.get();
}

void KSkinData::clearPoints()
{
    m_points.reset();
    m_pointsNumber = 0;
}

KSkinPoint* KSkinData::getPoint(unsigned int index) const
{
    return index < m_pointsNumber ? &m_points[index] : nullptr;
}
