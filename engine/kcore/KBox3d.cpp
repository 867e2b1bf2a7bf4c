/*
 * Fits an axis-aligned box to points, tests it against boxes and points, and lists its corners.
 * Bounds are inclusive throughout.
 */
#include "KBox3d.h"

void KBox3d::initFromPoints(const KVector3* points, unsigned int pointsNumber)
{
    if (!points || pointsNumber == 0)
        return;

    // Starting from a point and not from zero matters: points with x from 5 to 7 would otherwise
    // give a low.x of 0.
    KVector3 low = points[0];
    KVector3 high = points[0];
    for (unsigned int i = 1; i < pointsNumber; i++)
    {
        const KVector3& p = points[i];
        if (p.x < low.x) low.x = p.x;
        if (p.y < low.y) low.y = p.y;
        if (p.z < low.z) low.z = p.z;
        if (p.x > high.x) high.x = p.x;
        if (p.y > high.y) high.y = p.y;
        if (p.z > high.z) high.z = p.z;
    }
    min = low;
    max = high;
}

bool KBox3d::isInCollisionWith(const KBox3d& box) const
{
    // The last two lines reject empty boxes. An x range of 5 to 1 against 0 to 10 passes the
    // overlap test, as 5 <= 10 and 0 <= 1.
    return min.x <= box.max.x && box.min.x <= max.x &&
           min.y <= box.max.y && box.min.y <= max.y &&
           min.z <= box.max.z && box.min.z <= max.z &&
           min.x <= max.x && min.y <= max.y && min.z <= max.z &&
           box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

bool KBox3d::isInCollisionWith(const KVector3& point) const
{
    return point.x >= min.x && point.x <= max.x &&
           point.y >= min.y && point.y <= max.y &&
           point.z >= min.z && point.z <= max.z;
}

void KBox3d::getCorners(KVector3 corners[8]) const
{
    for (int i = 0; i < 8; i++)
    {
        // Index 5 has bits 0 and 2 set and gives (max.x, min.y, max.z).
        corners[i] = KVector3((i & 1) ? max.x : min.x,
                              (i & 2) ? max.y : min.y,
                              (i & 4) ? max.z : min.z);
    }
}
