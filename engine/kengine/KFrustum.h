// KFrustum: the viewing volume of a camera as six planes (near, far, left, right, bottom, top)
// with their normals pointing inside, plus its eight corners, in world space. It is rebuilt from
// the camera's current view and projection matrices (those KOCamera::enable or
// updateCurrentMatrices computed) and owns nothing.
#pragma once

#include "KVector3.h"
#include "KVector4.h"

class KOCamera;

class KFrustum
{
public:
    KFrustum() = default;

    // Planes and corners from the camera's current projection × view matrix; null is ignored.
    void makeVolume(KOCamera* camera);

    // False only when all the points lie outside one and the same plane (a conservative test:
    // a volume near a corner of the frustum may pass though it is outside); false for no points.
    bool isVolumePointsVisible(const KVector3* points, unsigned int pointsNumber) const;
    // True when the point is inside or on every plane.
    bool isPointVisible(const KVector3& point) const;

    // Plane i as (a, b, c, d), a·x + b·y + c·z + d >= 0 inside, (a, b, c) unit length; order
    // near, far, left, right, bottom, top. Null when i > 5.
    const KVector4* getPlane(unsigned int i) const { return i < 6 ? &m_planes[i] : nullptr; }
    // Corner i of the volume: bit 0 picks right, bit 1 top, bit 2 far. Null when i > 7.
    const KVector3* getCorner(unsigned int i) const { return i < 8 ? &m_corners[i] : nullptr; }

private:
    KVector4 m_planes[6];
    KVector3 m_corners[8];
};
