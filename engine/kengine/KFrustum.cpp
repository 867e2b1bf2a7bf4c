/*
 * Derives six world-space planes and eight corners from a camera's matrices, then tests points by
 * their signed distance to those planes. The tests read the stored planes, so makeVolume must run
 * again after the camera changes.
 */
#include "KFrustum.h"

#include "KMatrix4x4.h"
#include "KOCamera.h"

namespace {

// Row i of a column-major matrix.
KVector4 getRow(const KMatrix4x4& m, int i)
{
    return KVector4(m.entries[i], m.entries[4 + i], m.entries[8 + i], m.entries[12 + i]);
}

KVector4 normalizePlane(const KVector4& plane)
{
    // The length comes from the normal alone but d is divided too, so getDistance gives world
    // units: (0, 0, 2, 4) becomes (0, 0, 1, 2).
    const float length = KVector3(plane.x, plane.y, plane.z).getLength();
    return length > 0.0f ? plane / length : plane;
}

float getDistance(const KVector4& plane, const KVector3& point)
{
    return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}

} // namespace

void KFrustum::makeVolume(KOCamera* camera)
{
    if (!camera)
        return;
    const KMatrix4x4 clip = (*camera->getCurrentProjMatrix()) * (*camera->getCurrentViewMatrix());

    // Planes of the clip volume -w <= x, y, z <= w, expressed in world space.
    const KVector4 r0 = getRow(clip, 0);
    const KVector4 r1 = getRow(clip, 1);
    const KVector4 r2 = getRow(clip, 2);
    const KVector4 r3 = getRow(clip, 3);
    // A point is in front of the near plane when z >= -w, that is (r3 + r2) · p >= 0; the other
    // five follow the same way.
    m_planes[0] = normalizePlane(r3 + r2); // near
    m_planes[1] = normalizePlane(r3 - r2); // far
    m_planes[2] = normalizePlane(r3 + r0); // left
    m_planes[3] = normalizePlane(r3 - r0); // right
    m_planes[4] = normalizePlane(r3 + r1); // bottom
    m_planes[5] = normalizePlane(r3 - r1); // top

    const KMatrix4x4 inverse = clip.getInverse();
    for (int i = 0; i < 8; i++)
    {
        // For i = 5, bits 0 and 2 are set, giving (1, -1, 1): right, bottom, far.
        const KVector4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
        const KVector4 world = inverse * ndc;
        m_corners[i] = world.w != 0.0f ? world.getXYZ() / world.w : world.getXYZ();
    }
}

bool KFrustum::isVolumePointsVisible(const KVector3* points, unsigned int pointsNumber) const
{
    if (!points || pointsNumber == 0)
        return false;
    for (const KVector4& plane : m_planes)
    {
        unsigned int outside = 0;
        // The count stops at the first point on the inner side, which is enough to clear this
        // plane.
        while (outside < pointsNumber && getDistance(plane, points[outside]) < 0.0f)
            outside++;
        if (outside == pointsNumber)
            return false;
    }
    return true;
}

bool KFrustum::isPointVisible(const KVector3& point) const
{
    for (const KVector4& plane : m_planes)
    {
        if (getDistance(plane, point) < 0.0f)
            return false;
    }
    return true;
}
