// KMatrix4x4: a 4×4 float matrix stored as 16 floats in the order OpenGL takes them
// (column-major: entries[0..3] is the first column, entries[12..14] the translation), so
// `entries` can be handed to glLoadMatrixf / glMultMatrixf as it is. It owns nothing.
//
// Transforms compose like OpenGL: A × B applies B first. translate, rotate and scale multiply
// on the right, as glTranslatef, glRotatef and glScalef do.
//
// Euler angles (shared with KQuaternion): a vector (x, y, z) of degrees meaning
// R = Rz(z) · Ry(y) · Rx(x), i.e. a point is turned first about the X axis by x, then about Y by
// y, then about Z by z, all fixed world axes and right-handed. The world is Z-up and cameras and
// lights look along their −Z axis, so for a camera (0, 0, 0) looks straight down, (90, 0, 0)
// looks along +Y, x tilts the view and z is the heading about the up axis (positive turns left).
// getEulerAngles returns x and z in [−180, 180] and y in [−90, 90]; angles in those ranges with
// |y| < 90 come back unchanged. At y = ±90 only x − z (or x + z) is defined: z comes back 0.
#pragma once

#include "KVector3.h"
#include "KVector4.h"

class KMatrix4x4
{
public:
    float entries[16];

    // The identity.
    KMatrix4x4();
    // Copies 16 floats given in column-major order.
    explicit KMatrix4x4(const float values[16]);

    void loadIdentity();

    KMatrix4x4 operator*(const KMatrix4x4& m) const;
    KMatrix4x4& operator*=(const KMatrix4x4& m);
    // Transforms a point: rotation, scale and translation; the bottom row is ignored (no divide).
    KVector3 operator*(const KVector3& v) const;
    KVector4 operator*(const KVector4& v) const;

    // Exact comparison of all 16 entries.
    bool operator==(const KMatrix4x4& m) const;
    bool operator!=(const KMatrix4x4& m) const { return !(*this == m); }

    void translate(const KVector3& v);
    // Angle in degrees about the axis through the origin; a zero axis changes nothing.
    void rotate(const KVector3& axis, float angle);
    void scale(const KVector3& v);

    // Overwrites the 3×3 part with the rotation (dropping any scale); translation and the
    // bottom row are kept.
    void setRotationEuler(float angleX, float angleY, float angleZ);
    void setRotationEuler(const KVector3& angles) { setRotationEuler(angles.x, angles.y, angles.z); }
    // As setRotationEuler, with angle degrees about the axis; a zero axis gives no rotation.
    void setRotationAxis(float angle, const KVector3& axis);
    // Rescales the three columns of the 3×3 part to the given lengths, keeping the rotation; a
    // zero-length column is replaced by its axis. On an identity matrix this is a scale matrix.
    void setScale(const KVector3& scale);
    void setTranslationPart(const KVector3& translation);

    KVector3 getTranslationPart() const { return KVector3(entries[12], entries[13], entries[14]); }
    // Lengths of the three columns of the 3×3 part (always positive).
    KVector3 getScale() const;
    // Euler angles of the rotation part (see above); scale is divided out first.
    KVector3 getEulerAngles() const;

    float getDeterminant() const;
    // The full inverse; the identity when the matrix is singular.
    KMatrix4x4 getInverse() const;
    KMatrix4x4 getTranspose() const;

    // The 3×3 part applied to v (no translation).
    KVector3 getRotatedVector3(const KVector3& v) const;
    // The transposed 3×3 part applied to v: the inverse rotation when there is no scale (with a
    // scale s it returns the inversely rotated vector multiplied by s, component-wise).
    KVector3 getInverseRotatedVector3(const KVector3& v) const;

    // Overwrites the matrix with gluPerspective's: fov is the vertical field of view in degrees,
    // ratio width / height. Degenerate values (ratio 0, zNear = zFar, a field of view of 0 or 180
    // degrees) give the identity.
    void setPerspectiveView(float fov, float ratio, float zNear, float zFar);
    // Overwrites the matrix with glOrtho's. An empty range (left = right, ...) gives the identity.
    void setOrthoView(float left, float right, float bottom, float top, float zNear, float zFar);
};

static_assert(sizeof(KMatrix4x4) == 16 * sizeof(float), "KMatrix4x4 arrays are handed to GL as packed floats");
