// The rotation kernels of the acceleration-sensor corrections: quaternion product, vector
// normalisation and the shortest-arc rotation between two directions.
#pragma once

namespace vlx {

struct Vector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool operator==(const Vector3&) const = default;
};

// w is the scalar part.
struct Quaternion
{
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool operator==(const Quaternion&) const = default;
};

// The Hamilton product p q.
Quaternion quaternionProduct(const Quaternion& p, const Quaternion& q) noexcept;

// v scaled to unit length; unchanged when its length is 2^-52 or less.
Vector3 normalizeVector(Vector3 v) noexcept;

// The unit quaternion that turns the direction of from onto the direction of to. For opposite
// directions it is a half turn about axis, taken as it is, or, when axis is zero, about
// (1, 0, 0) × from, or (0, 1, 0) × from when that is too short.
Quaternion rotationBetween(const Vector3& from, const Vector3& to, const Vector3& axis) noexcept;

} // namespace vlx
