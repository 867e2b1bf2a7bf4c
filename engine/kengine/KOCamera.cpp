/*
 * Turns the camera's placement and lens settings into view and projection matrices, loads them
 * into the rendering context, and converts points between world and window coordinates. Both
 * conversions use the stored matrices and viewport, so after moving the camera or changing its
 * lens, enable or updateCurrentMatrices must run before they give current results.
 */
#include "KOCamera.h"

#include "KEngine.h"
#include "KRenderingContext.h"

void KOCamera::setCurrentViewport(int x, int y, int width, int height)
{
    m_currentViewport[0] = x;
    m_currentViewport[1] = y;
    m_currentViewport[2] = width;
    m_currentViewport[3] = height;
}

void KOCamera::updateCurrentMatrices()
{
    // The world placement without its scale: unit columns plus the translation.
    KMatrix4x4 placement = m_matrix;
    // Columns 0 to 2 are the axes, and their lengths are the scale. They are normalised before
    // inverting, otherwise the inverse scale would end up in the view matrix.
    for (int column = 0; column < 3; column++)
    {
        KVector3 axis(placement.entries[column * 4], placement.entries[column * 4 + 1],
                      placement.entries[column * 4 + 2]);
        axis.normalize();
        placement.entries[column * 4] = axis.x;
        placement.entries[column * 4 + 1] = axis.y;
        placement.entries[column * 4 + 2] = axis.z;
    }
    m_currentViewMatrix = placement.getInverse();

    const int width = m_currentViewport[2];
    const int height = m_currentViewport[3];
    // An empty viewport falls back to a square aspect, which avoids dividing by zero.
    const float ratio = (width > 0 && height > 0) ? (float)width / (float)height : 1.0f;
    if (m_ortho)
    {
        // With fov 10 and an 800 × 600 viewport, the half height is 5 and the half width about
        // 6.67.
        const float halfHeight = m_fov * 0.5f;
        const float halfWidth = halfHeight * ratio;
        m_currentProjMatrix.setOrthoView(-halfWidth, halfWidth, -halfHeight, halfHeight, m_clippingNear,
                                         m_clippingFar);
    }
    else
    {
        m_currentProjMatrix.setPerspectiveView(m_fov, ratio, m_clippingNear, m_clippingFar);
    }
}

void KOCamera::enable()
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    // Read first, because the projection's aspect comes from this viewport.
    if (context)
        context->getViewport(m_currentViewport);
    updateCurrentMatrices();
    if (!context)
        return;
    context->setMatrixMode(K_MATRIX_PROJECTION);
    context->loadIdentity();
    context->multMatrix(m_currentProjMatrix);
    context->setMatrixMode(K_MATRIX_MODELVIEW);
    context->loadIdentity();
    context->multMatrix(m_currentViewMatrix);
}

KVector3 KOCamera::getProjectedPoint(const KVector3& point) const
{
    const KVector4 clip = m_currentProjMatrix * (m_currentViewMatrix * KVector4(point, 1.0f));
    if (clip.w == 0.0f)
        return KVector3(0.0f, 0.0f, 0.0f);
    const KVector3 ndc = clip.getXYZ() / clip.w;
    // Maps -1..1 to pixels and depth: in a viewport (0, 0, 800, 600), ndc (0, 0.5, 0) gives (400,
    // 450, 0.5).
    return KVector3(m_currentViewport[0] + (ndc.x + 1.0f) * 0.5f * m_currentViewport[2],
                    m_currentViewport[1] + (ndc.y + 1.0f) * 0.5f * m_currentViewport[3],
                    (ndc.z + 1.0f) * 0.5f);
}

KVector3 KOCamera::getUnProjectedPoint(const KVector3& point) const
{
    if (m_currentViewport[2] <= 0 || m_currentViewport[3] <= 0)
        return KVector3(0.0f, 0.0f, 0.0f);
    const KMatrix4x4 clip = m_currentProjMatrix * m_currentViewMatrix;
    if (clip.getDeterminant() == 0.0f)
        return KVector3(0.0f, 0.0f, 0.0f);
    // Reverses the mapping of getProjectedPoint: x = 400 in an 800 pixel wide viewport at 0
    // returns to 0. Starting with w = 1 is enough, as the final division by world.w restores the
    // scale lost in projecting.
    const KVector4 ndc((point.x - m_currentViewport[0]) / m_currentViewport[2] * 2.0f - 1.0f,
                       (point.y - m_currentViewport[1]) / m_currentViewport[3] * 2.0f - 1.0f,
                       point.z * 2.0f - 1.0f, 1.0f);
    const KVector4 world = clip.getInverse() * ndc;
    if (world.w == 0.0f)
        return KVector3(0.0f, 0.0f, 0.0f);
    return world.getXYZ() / world.w;
}
