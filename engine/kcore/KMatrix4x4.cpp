/*
 * Builds, combines, takes apart and inverts 4×4 float transforms kept in one flat column-major
 * array. Angles, column lengths, cofactors and projection terms are computed in double and
 * narrowed to float when stored; matrix products and vector transforms stay in float. The in-place
 * transforms fill a temporary identity matrix and multiply it on the right, so they add to what is
 * there, while the part setters overwrite their own cells. Order matters among those setters:
 * setting a rotation discards the scale, so rotation goes before scale. Singular matrices and
 * empty view ranges end as the identity.
 */
#include "KMatrix4x4.h"

#include "KMaths.h"

#include <cmath>
#include <cstring>

namespace {

const float kIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Row r, column c of a column-major matrix.
inline float& at(float* e, int r, int c) { return e[c * 4 + r]; }
// Row first, then column, although columns are contiguous in memory: at(e, 1, 3) is e[13], the y
// translation.
inline float at(const float* e, int r, int c) { return e[c * 4 + r]; }

// Writes the 3×3 rotation of angle degrees about the unit axis (kx, ky, kz) into e.
void writeAxisRotation(float* e, double kx, double ky, double kz, double angle)
{
    // Rodrigues' formula, c · I + s · [k]× + (1 − c) · k kᵀ, which holds only for a unit axis. For
    // k = (0, 0, 1) and 90 degrees, c is about 0 and s is 1, so the first column becomes (0, 1,
    // 0): X turns onto Y.
    const double radians = angle * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    at(e, 0, 0) = static_cast<float>(t * kx * kx + c);
    at(e, 1, 0) = static_cast<float>(t * kx * ky + s * kz);
    at(e, 2, 0) = static_cast<float>(t * kx * kz - s * ky);
    at(e, 0, 1) = static_cast<float>(t * kx * ky - s * kz);
    at(e, 1, 1) = static_cast<float>(t * ky * ky + c);
    at(e, 2, 1) = static_cast<float>(t * ky * kz + s * kx);
    at(e, 0, 2) = static_cast<float>(t * kx * kz + s * ky);
    at(e, 1, 2) = static_cast<float>(t * ky * kz - s * kx);
    at(e, 2, 2) = static_cast<float>(t * kz * kz + c);
}

// Normalises the axis into (kx, ky, kz); false for a zero (or non-finite) axis.
bool unitAxis(const KVector3& axis, double& kx, double& ky, double& kz)
{
    const double length = std::sqrt(static_cast<double>(axis.x) * axis.x +
                                    static_cast<double>(axis.y) * axis.y +
                                    static_cast<double>(axis.z) * axis.z);
    // The negated comparison also rejects NaN, which would pass a plain length <= 0 test. On false
    // the three outputs are left unset, so a caller must not read them.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    kx = axis.x / length;
    ky = axis.y / length;
    kz = axis.z / length;
    return true;
}

// Length of the first three entries of column c; the bottom-row entry is left out, so a projection
// term there does not count as scale.
double columnLength(const float* e, int c)
{
    const double x = e[c * 4], y = e[c * 4 + 1], z = e[c * 4 + 2];
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

KMatrix4x4::KMatrix4x4()
{
    loadIdentity();
}

KMatrix4x4::KMatrix4x4(const float values[16])
{
    // The size comes from the member because values is a plain pointer despite its [16]; the
    // caller must supply 16 readable floats.
    std::memcpy(entries, values, sizeof(entries));
}

void KMatrix4x4::loadIdentity()
{
    std::memcpy(entries, kIdentity, sizeof(entries));
}

KMatrix4x4 KMatrix4x4::operator*(const KMatrix4x4& m) const
{
    // A separate result keeps both operands intact while they are read, so operator*= also works
    // when m is the matrix itself.
    KMatrix4x4 result;
    for (int c = 0; c < 4; c++)
    {
        for (int r = 0; r < 4; r++)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += at(entries, r, k) * at(m.entries, k, c);
            at(result.entries, r, c) = sum;
        }
    }
    return result;
}

KMatrix4x4& KMatrix4x4::operator*=(const KMatrix4x4& m)
{
    *this = *this * m;
    return *this;
}

KVector3 KMatrix4x4::operator*(const KVector3& v) const
{
    const float* e = entries;
    // The point's w counts as 1, so the translation is added unscaled. A perspective matrix needs
    // the KVector4 form, which yields the w to divide by.
    return KVector3(e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12],
                    e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13],
                    e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14]);
}

KVector4 KMatrix4x4::operator*(const KVector4& v) const
{
    const float* e = entries;
    return KVector4(e[0] * v.x + e[4] * v.y + e[8] * v.z + e[12] * v.w,
                    e[1] * v.x + e[5] * v.y + e[9] * v.z + e[13] * v.w,
                    e[2] * v.x + e[6] * v.y + e[10] * v.z + e[14] * v.w,
                    e[3] * v.x + e[7] * v.y + e[11] * v.z + e[15] * v.w);
}

bool KMatrix4x4::operator==(const KMatrix4x4& m) const
{
    for (int i = 0; i < 16; i++)
    {
        // Float comparison: 0 and −0 are equal, and a matrix holding a NaN differs even from
        // itself.
        if (entries[i] != m.entries[i])
            return false;
    }
    return true;
}

void KMatrix4x4::translate(const KVector3& v)
{
    // The offset runs along the matrix's current axes and scale: after scale by 2, translating by
    // (1, 0, 0) adds 2 to entries[12]. setTranslationPart replaces the translation instead.
    KMatrix4x4 t;
    t.setTranslationPart(v);
    *this *= t;
}

void KMatrix4x4::rotate(const KVector3& axis, float angle)
{
    KMatrix4x4 r;
    // The two functions take angle and axis in opposite order.
    r.setRotationAxis(angle, axis);
    *this *= r;
}

void KMatrix4x4::scale(const KVector3& v)
{
    KMatrix4x4 s;
    // Multiplies the lengths already present: a column of length 3 scaled by 2 becomes 6, where
    // setScale would make it 2.
    s.entries[0] = v.x;
    s.entries[5] = v.y;
    s.entries[10] = v.z;
    *this *= s;
}

void KMatrix4x4::setRotationEuler(float angleX, float angleY, float angleZ)
{
    const double rx = angleX * K_DEG_TO_RAD_D;
    const double ry = angleY * K_DEG_TO_RAD_D;
    const double rz = angleZ * K_DEG_TO_RAD_D;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);

    // Rz · Ry · Rx written out.
    float* e = entries;
    // Angles of (90, 0, 0) give a third column of (0, −1, 0), so the viewing axis −Z turns to +Y.
    at(e, 0, 0) = static_cast<float>(cy * cz);
    at(e, 1, 0) = static_cast<float>(cy * sz);
    at(e, 2, 0) = static_cast<float>(-sy);
    at(e, 0, 1) = static_cast<float>(sx * sy * cz - cx * sz);
    at(e, 1, 1) = static_cast<float>(sx * sy * sz + cx * cz);
    at(e, 2, 1) = static_cast<float>(sx * cy);
    at(e, 0, 2) = static_cast<float>(cx * sy * cz + sx * sz);
    at(e, 1, 2) = static_cast<float>(cx * sy * sz - sx * cz);
    at(e, 2, 2) = static_cast<float>(cx * cy);
}

void KMatrix4x4::setRotationAxis(float angle, const KVector3& axis)
{
    double kx, ky, kz;
    if (!unitAxis(axis, kx, ky, kz))
    {
        // The old rotation must still be overwritten here, so zero angles are used to write an
        // identity 3×3 part.
        setRotationEuler(0.0f, 0.0f, 0.0f);
        return;
    }
    writeAxisRotation(entries, kx, ky, kz, angle);
}

void KMatrix4x4::setScale(const KVector3& scale)
{
    const float target[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; c++)
    {
        const double length = columnLength(entries, c);
        if (length > 0.0 && std::isfinite(length))
        {
            // A column of length 2 with target 3 is multiplied by 1.5. The length is positive, so
            // a negative target reverses the column.
            const double factor = target[c] / length;
            for (int r = 0; r < 3; r++)
                at(entries, r, c) = static_cast<float>(at(entries, r, c) * factor);
        }
        else
        {
            // Also taken by non-finite columns. A target of 0 erases a column's direction, so a
            // later setScale lands here and gets the unrotated axis, not the former one.
            for (int r = 0; r < 3; r++)
                at(entries, r, c) = (r == c) ? target[c] : 0.0f;
        }
    }
}

void KMatrix4x4::setTranslationPart(const KVector3& translation)
{
    entries[12] = translation.x;
    entries[13] = translation.y;
    entries[14] = translation.z;
}

KVector3 KMatrix4x4::getScale() const
{
    // Mirroring is lost: a column set with scale −2 reads back as 2.
    return KVector3(static_cast<float>(columnLength(entries, 0)),
                    static_cast<float>(columnLength(entries, 1)),
                    static_cast<float>(columnLength(entries, 2)));
}

KVector3 KMatrix4x4::getEulerAngles() const
{
    double m[3][3];
    for (int c = 0; c < 3; c++)
    {
        const double length = columnLength(entries, c);
        // The x angle below mixes entries of columns 1 and 2, so unequal scales would skew it if
        // left in. A zero column keeps factor 1 and stays zero instead of dividing by zero.
        const double inverse = (length > 0.0 && std::isfinite(length)) ? 1.0 / length : 1.0;
        for (int r = 0; r < 3; r++)
            m[r][c] = at(entries, r, c) * inverse;
    }

    // R = Rz(z) · Ry(y) · Rx(x): the first column is (cy cz, cy sz, −sy). z is read first and x
    // is then taken from Rz(−z) · R, whose entries stay well conditioned even near y = ±90.
    const double cosY = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    // Near y = ±90 the first column's x and y are mostly rounding noise, so z is fixed at 0 and x
    // takes the whole turn: (30, 90, 10) reads back as (20, 90, 0).
    const double angleZ = (cosY > 1e-6) ? std::atan2(m[1][0], m[0][0]) : 0.0;
    // cosY is a square root and never negative, which confines y to [−90, 90]: a y of 120 reads
    // back as 60, with x and z half a turn away.
    const double angleY = std::atan2(-m[2][0], cosY);
    const double cz = std::cos(angleZ), sz = std::sin(angleZ);
    // The second row of Rz(−z) · R is (0, cos x, −sin x), so atan2 receives sin x and cos x
    // without a division by cos y.
    const double angleX = std::atan2(sz * m[0][2] - cz * m[1][2], cz * m[1][1] - sz * m[0][1]);

    return KVector3(static_cast<float>(angleX * K_RAD_TO_DEG_D),
                    static_cast<float>(angleY * K_RAD_TO_DEG_D),
                    static_cast<float>(angleZ * K_RAD_TO_DEG_D));
}

namespace {

// Cofactor expansion in double; fills the adjugate and returns the determinant.
double adjugate(const float* m, double* inv)
{
    // The cofactors are stored already transposed, in the same column-major layout as m, so
    // dividing by the determinant is all that remains. The casts make each product double: three
    // entries of 1e15 multiply to 1e45, beyond float range.
    inv[0] = (double)m[5] * m[10] * m[15] - (double)m[5] * m[11] * m[14] - (double)m[9] * m[6] * m[15] +
             (double)m[9] * m[7] * m[14] + (double)m[13] * m[6] * m[11] - (double)m[13] * m[7] * m[10];
    inv[4] = -(double)m[4] * m[10] * m[15] + (double)m[4] * m[11] * m[14] + (double)m[8] * m[6] * m[15] -
             (double)m[8] * m[7] * m[14] - (double)m[12] * m[6] * m[11] + (double)m[12] * m[7] * m[10];
    inv[8] = (double)m[4] * m[9] * m[15] - (double)m[4] * m[11] * m[13] - (double)m[8] * m[5] * m[15] +
             (double)m[8] * m[7] * m[13] + (double)m[12] * m[5] * m[11] - (double)m[12] * m[7] * m[9];
    inv[12] = -(double)m[4] * m[9] * m[14] + (double)m[4] * m[10] * m[13] + (double)m[8] * m[5] * m[14] -
              (double)m[8] * m[6] * m[13] - (double)m[12] * m[5] * m[10] + (double)m[12] * m[6] * m[9];
    inv[1] = -(double)m[1] * m[10] * m[15] + (double)m[1] * m[11] * m[14] + (double)m[9] * m[2] * m[15] -
             (double)m[9] * m[3] * m[14] - (double)m[13] * m[2] * m[11] + (double)m[13] * m[3] * m[10];
    inv[5] = (double)m[0] * m[10] * m[15] - (double)m[0] * m[11] * m[14] - (double)m[8] * m[2] * m[15] +
             (double)m[8] * m[3] * m[14] + (double)m[12] * m[2] * m[11] - (double)m[12] * m[3] * m[10];
    inv[9] = -(double)m[0] * m[9] * m[15] + (double)m[0] * m[11] * m[13] + (double)m[8] * m[1] * m[15] -
             (double)m[8] * m[3] * m[13] - (double)m[12] * m[1] * m[11] + (double)m[12] * m[3] * m[9];
    inv[13] = (double)m[0] * m[9] * m[14] - (double)m[0] * m[10] * m[13] - (double)m[8] * m[1] * m[14] +
              (double)m[8] * m[2] * m[13] + (double)m[12] * m[1] * m[10] - (double)m[12] * m[2] * m[9];
    inv[2] = (double)m[1] * m[6] * m[15] - (double)m[1] * m[7] * m[14] - (double)m[5] * m[2] * m[15] +
             (double)m[5] * m[3] * m[14] + (double)m[13] * m[2] * m[7] - (double)m[13] * m[3] * m[6];
    inv[6] = -(double)m[0] * m[6] * m[15] + (double)m[0] * m[7] * m[14] + (double)m[4] * m[2] * m[15] -
             (double)m[4] * m[3] * m[14] - (double)m[12] * m[2] * m[7] + (double)m[12] * m[3] * m[6];
    inv[10] = (double)m[0] * m[5] * m[15] - (double)m[0] * m[7] * m[13] - (double)m[4] * m[1] * m[15] +
              (double)m[4] * m[3] * m[13] + (double)m[12] * m[1] * m[7] - (double)m[12] * m[3] * m[5];
    inv[14] = -(double)m[0] * m[5] * m[14] + (double)m[0] * m[6] * m[13] + (double)m[4] * m[1] * m[14] -
              (double)m[4] * m[2] * m[13] - (double)m[12] * m[1] * m[6] + (double)m[12] * m[2] * m[5];
    inv[3] = -(double)m[1] * m[6] * m[11] + (double)m[1] * m[7] * m[10] + (double)m[5] * m[2] * m[11] -
             (double)m[5] * m[3] * m[10] - (double)m[9] * m[2] * m[7] + (double)m[9] * m[3] * m[6];
    inv[7] = (double)m[0] * m[6] * m[11] - (double)m[0] * m[7] * m[10] - (double)m[4] * m[2] * m[11] +
             (double)m[4] * m[3] * m[10] + (double)m[8] * m[2] * m[7] - (double)m[8] * m[3] * m[6];
    inv[11] = -(double)m[0] * m[5] * m[11] + (double)m[0] * m[7] * m[9] + (double)m[4] * m[1] * m[11] -
              (double)m[4] * m[3] * m[9] - (double)m[8] * m[1] * m[7] + (double)m[8] * m[3] * m[5];
    inv[15] = (double)m[0] * m[5] * m[10] - (double)m[0] * m[6] * m[9] - (double)m[4] * m[1] * m[10] +
              (double)m[4] * m[2] * m[9] + (double)m[8] * m[1] * m[6] - (double)m[8] * m[2] * m[5];
    // Expands along the first column of m using the first row of the adjugate, so those cells must
    // be filled first. A diagonal of (2, 4, 5, 1) has inv[0] = 20 and determinant 40, giving 0.5
    // in the inverse.
    return (double)m[0] * inv[0] + (double)m[1] * inv[4] + (double)m[2] * inv[8] + (double)m[3] * inv[12];
}

} // namespace

float KMatrix4x4::getDeterminant() const
{
    double inv[16];
    return static_cast<float>(adjugate(entries, inv));
}

KMatrix4x4 KMatrix4x4::getInverse() const
{
    double inv[16];
    const double det = adjugate(entries, inv);
    KMatrix4x4 result;
    // Tests for exact zero because small determinants are legitimate: a uniform scale of 0.001 has
    // one of about 1e-9. The returned identity does not tell the caller that inversion failed.
    if (det == 0.0 || !std::isfinite(det))
        return result;
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; i++)
        result.entries[i] = static_cast<float>(inv[i] * invDet);
    return result;
}

KMatrix4x4 KMatrix4x4::getTranspose() const
{
    KMatrix4x4 result;
    for (int r = 0; r < 4; r++)
    {
        for (int c = 0; c < 4; c++)
            at(result.entries, r, c) = at(entries, c, r);
    }
    return result;
}

// For directions, which must not be shifted; scale still applies, so a unit vector may come back
// with another length.
KVector3 KMatrix4x4::getRotatedVector3(const KVector3& v) const
{
    const float* e = entries;
    return KVector3(e[0] * v.x + e[4] * v.y + e[8] * v.z,
                    e[1] * v.x + e[5] * v.y + e[9] * v.z,
                    e[2] * v.x + e[6] * v.y + e[10] * v.z);
}

KVector3 KMatrix4x4::getInverseRotatedVector3(const KVector3& v) const
{
    const float* e = entries;
    // Each component is the dot product of one column with v. Under scale s, dividing each
    // component by s² would give the true inverse.
    return KVector3(e[0] * v.x + e[1] * v.y + e[2] * v.z,
                    e[4] * v.x + e[5] * v.y + e[6] * v.z,
                    e[8] * v.x + e[9] * v.y + e[10] * v.z);
}

void KMatrix4x4::setPerspectiveView(float fov, float ratio, float zNear, float zFar)
{
    // Must come first: it supplies the zeros that are not written below and is the result of the
    // early return.
    loadIdentity();
    const double half = static_cast<double>(fov) * K_DEG_TO_RAD_D * 0.5;
    const double s = std::sin(half);
    const double c = std::cos(half);
    const double depth = static_cast<double>(zFar) - zNear;
    // The sine and cosine get a tolerance because rounding leaves cos(90°) at about 6e-17, not 0.
    if (ratio == 0.0f || depth == 0.0 || std::fabs(s) < 1e-12 || std::fabs(c) < 1e-12)
        return;
    // f = cot(fov / 2), as gluPerspective computes it.
    const double f = c / s;
    entries[0] = static_cast<float>(f / ratio);
    entries[5] = static_cast<float>(f);
    // Maps zNear to −1 and zFar to 1 after the divide. With 1 and 3, this entry is −2 and
    // entries[14] is −3: z = −1 gives −1 / 1, z = −3 gives 3 / 3.
    entries[10] = static_cast<float>(-(static_cast<double>(zFar) + zNear) / depth);
    // Makes the resulting w equal to −z, the distance in front of the eye; entries[15] must then
    // lose the identity's 1.
    entries[11] = -1.0f;
    entries[14] = static_cast<float>(-2.0 * zFar * zNear / depth);
    entries[15] = 0.0f;
}

void KMatrix4x4::setOrthoView(float left, float right, float bottom, float top, float zNear, float zFar)
{
    loadIdentity();
    // Ranges may be negative: bottom 600 with top 0 puts y = 0 at the upper edge.
    const double width = static_cast<double>(right) - left;
    const double height = static_cast<double>(top) - bottom;
    const double depth = static_cast<double>(zFar) - zNear;
    if (width == 0.0 || height == 0.0 || depth == 0.0)
        return;
    // For left 0 and right 800, this is 0.0025 and entries[12] is −1, so x = 0 maps to −1 and x =
    // 800 to 1.
    entries[0] = static_cast<float>(2.0 / width);
    entries[5] = static_cast<float>(2.0 / height);
    entries[10] = static_cast<float>(-2.0 / depth);
    entries[12] = static_cast<float>(-(static_cast<double>(right) + left) / width);
    entries[13] = static_cast<float>(-(static_cast<double>(top) + bottom) / height);
    entries[14] = static_cast<float>(-(static_cast<double>(zFar) + zNear) / depth);
}
