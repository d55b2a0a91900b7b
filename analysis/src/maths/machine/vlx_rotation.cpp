/*
 * Builds the quaternion that turns one direction onto another. rotationBetween normalises both
 * vectors and picks its case by their dot product: same direction, opposite directions, or the
 * general case, where the cross product gives the axis.
 */
#include "maths/machine/vlx_rotation.h"

#include <cmath>

namespace vlx {

namespace {

constexpr double LongEnough = 2.220446049250313e-16;  // 2^-52
// The single-precision value nearest to -0.999999: below it the directions count as opposite.
constexpr double Opposite = -0.9999989867210388;
constexpr double HalfPi = 3.141592653589793 / 2.0;

double dot(const Vector3& a, const Vector3& b) noexcept
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 cross(const Vector3& a, const Vector3& b) noexcept
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The half turn about an axis: cos and sin of pi / 2 as doubles give it.
Quaternion halfTurn(const Vector3& axis) noexcept
{
    const double s = std::sin(HalfPi);
    return {std::cos(HalfPi), s * axis.x, s * axis.y, s * axis.z};
}

} // namespace

Quaternion quaternionProduct(const Quaternion& p, const Quaternion& q) noexcept
{
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

Vector3 normalizeVector(Vector3 v) noexcept
{
    const double length = std::sqrt(dot(v, v));
    // Shorter vectors come back unchanged, so a zero vector is never divided by its length.
    if (length > LongEnough) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return v;
}

Quaternion rotationBetween(const Vector3& from, const Vector3& to, const Vector3& axis) noexcept
{
    const Vector3 a = normalizeVector(from);
    const Vector3 b = normalizeVector(to);
    const double d = dot(a, b);
    if (d >= 1.0)
        return {};
    if (d < Opposite) {
        // A given axis is used as it stands: it must have length 1 and be perpendicular to from.
        if (axis != Vector3{})
            return halfTurn(axis);
        Vector3 fallback = cross({1.0, 0.0, 0.0}, from);
        // A from along x makes the first cross product vanish; y then serves instead.
        if (dot(fallback, fallback) < 1e-12)
            fallback = cross({0.0, 1.0, 0.0}, from);
        return halfTurn(normalizeVector(fallback));
    }
    // Twice the cosine of half the angle, which nears 0 for opposite directions. From x to y, d =
    // 0, s = 1.414 and q = (0.707, 0, 0, 0.707).
    const double s = std::sqrt(2.0 * (d + 1.0));
    const Vector3 c = cross(a, b);
    const Quaternion q{s / 2.0, c.x / s, c.y / s, c.z / s};
    const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return quaternionProduct(q, {1.0 / length, 0.0, 0.0, 0.0});
}

} // namespace vlx
