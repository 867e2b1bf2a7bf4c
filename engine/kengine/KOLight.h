// KOLight: a point or spot light. It lights what lies within its radius; a spot angle below 90
// degrees makes it a spot shining along its local -Z axis (the renderers treat 90 or more as a
// point light, 180 meaning "no spot"). Shadow settings are read by the renderer that draws
// shadow maps. It owns nothing.
//
// Defaults: radius 100, colour (1, 1, 1), intensity 1, spot angle 180, spot exponent 0, no
// shadow, shadow bias 1, shadow blur 0, shadow quality 256 (shadow map size in texels).
#pragma once

#include "KObject3d.h"
#include "KVector3.h"

class KOLight : public KObject3d
{
public:
    KOLight() = default;
    // Copies the object part (see KObject3d) and every setting.
    KOLight(const KOLight& light) = default;

    // Visible when the cube of half-size radius around the world position is not outside the
    // frustum.
    void updateVisibility(KOCamera* camera) override;
    int getType() override { return K_OBJECT3D_LIGHT; }

    void setRadius(float radius) { m_radius = radius; }
    float getRadius() const { return m_radius; }
    void setColor(const KVector3& color) { m_color = color; }
    const KVector3& getColor() const { return m_color; }
    void setIntensity(float intensity) { m_intensity = intensity; }
    float getIntensity() const { return m_intensity; }
    // colour × intensity.
    KVector3 getFinalColor() const { return m_color * m_intensity; }

    // Degrees, clamped to 0..180.
    void setSpotAngle(float angle);
    float getSpotAngle() const { return m_spotAngle; }
    // Clamped to 0..1.
    void setSpotExponent(float exponent);
    float getSpotExponent() const { return m_spotExponent; }
    // True when the spot angle is below 90 degrees.
    bool isSpot() const { return m_spotAngle < 90.0f; }

    void castShadow(bool shadow) { m_castShadow = shadow; }
    bool isCastingShadow() const { return m_castShadow; }
    void setShadowBias(float bias) { m_shadowBias = bias; }
    float getShadowBias() const { return m_shadowBias; }
    void setShadowBlur(float blur) { m_shadowBlur = blur; }
    float getShadowBlur() const { return m_shadowBlur; }
    void setShadowQuality(int quality) { m_shadowQuality = quality; }
    int getShadowQuality() const { return m_shadowQuality; }

private:
    float m_radius = 100.0f;
    KVector3 m_color = KVector3(1.0f, 1.0f, 1.0f);
    float m_intensity = 1.0f;
    float m_spotAngle = 180.0f;
    float m_spotExponent = 0.0f;
    bool m_castShadow = false;
    float m_shadowBias = 1.0f;
    float m_shadowBlur = 0.0f;
    int m_shadowQuality = 256;
};
