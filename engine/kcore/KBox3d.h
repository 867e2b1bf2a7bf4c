// KBox3d: an axis-aligned box given by its min and max corners, used for the bounding boxes of
// meshes, submeshes, entities and texts and for light-influence tests. It owns nothing. A box
// whose min exceeds its max on some axis is empty and collides with nothing.
#pragma once

#include "KVector3.h"

class KBox3d
{
public:
    KVector3 min;
    KVector3 max;

    KBox3d() = default;
    KBox3d(const KVector3& minValue, const KVector3& maxValue) : min(minValue), max(maxValue) {}

    // The smallest box holding the points; with no points (or null) the box is left as it was.
    void initFromPoints(const KVector3* points, unsigned int pointsNumber);

    // True when the boxes overlap or touch.
    bool isInCollisionWith(const KBox3d& box) const;
    // True when the point is inside the box or on its surface.
    bool isInCollisionWith(const KVector3& point) const;

    KVector3 getCenter() const { return (min + max) * 0.5f; }
    // Writes the 8 corners: bit 0 of the index picks max.x, bit 1 max.y, bit 2 max.z.
    void getCorners(KVector3 corners[8]) const;
};
