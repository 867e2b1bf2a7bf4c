/*
 * Tests a light's reach against the camera frustum as a world-space cube and keeps the spot
 * settings in range.
 */
#include "KOLight.h"

#include "KBox3d.h"
#include "KOCamera.h"

void KOLight::updateVisibility(KOCamera* camera)
{
    if (!camera)
        return;
    const KVector3 position = getTransformedPosition();
    const KVector3 half(m_radius, m_radius, m_radius);
    KVector3 corners[8];
    KBox3d(position - half, position + half).getCorners(corners);
    m_isVisible = camera->getFrustum()->isVolumePointsVisible(corners, 8);
}

void KOLight::setSpotAngle(float angle)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 too.
    if (!(angle >= 0.0f))
        angle = 0.0f;
    m_spotAngle = angle > 180.0f ? 180.0f : angle;
}

void KOLight::setSpotExponent(float exponent)
{
    if (!(exponent >= 0.0f))
        exponent = 0.0f;
    m_spotExponent = exponent > 1.0f ? 1.0f : exponent;
}
