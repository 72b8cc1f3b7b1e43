/*
 * Value types for vectors and rotations, plus small helpers for clamping, stepping and comparing
 * numbers. Rotations are built from an axis and angle, from Euler angles or from a viewing
 * direction, then combined or applied to vectors with the * operator. Rotating, inverting and
 * reading out angles all assume a quaternion of unit length. Long chains of products drift from
 * that through rounding, and Normalized brings them back.
 */
#pragma once
// Vectors, quaternions and the game's coordinate conventions: left-handed, +y up,
// +z forward, +x right. Euler angles are degrees, applied z first, then x, then y.
#include <algorithm>
#include <cmath>

namespace bs {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares components exactly, without a tolerance, so values that differ only by rounding are
    // unequal.
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Unlike the Vector3 version this does not clamp t: 1.5 goes half the distance beyond b.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    // A vector too short to have a usable direction becomes zero instead of being divided by
    // almost nothing. LookRotation relies on this to detect a missing direction.
    Vector3 Normalized() const {
        float l = Length();
        return l > 1e-12f ? *this / l : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        // Outside 0 to 1 the nearer end is returned, so t = 2 gives b.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
    // w = 1 makes a default quaternion the identity rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {}; }

    // Rotation of `degrees` about `axis`; +90 about +y turns forward (+z) to right (+x).
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        // The axis may have any length except zero, which would leave only the w part.
        Vector3 n = axis.Normalized();
        // A quaternion stores half the angle: 90 degrees about +y becomes (0, 0.707, 0, 0.707).
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }

    // z first, then x, then y: q = qy * qx * qz.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) *
               AngleAxis(zDeg, Vector3::Forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

    // The right-hand operand acts first: (a * b) * v equals a * (b * v) for unit quaternions.
    // Swapping the operands generally gives a different rotation.
    constexpr Quaternion operator*(Quaternion b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
                w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    constexpr Vector3 operator*(Vector3 v) const {
        // v' = v + 2w(q×v) + 2q×(q×v)
        Vector3 q{x, y, z};
        // For 90 degrees about +y and v = (0, 0, 1), t is (1.414, 0, 0). Then v + t * w is (1, 0,
        // 1), and the last cross product adds (0, 0, -1), giving (1, 0, 0).
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    // Negating the vector part inverts only a unit quaternion, since there is no division by the
    // squared length.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-12f ? Quaternion{x / l, y / l, z / l, w / l} : Quaternion{};
    }
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b) {
        // q and -q are the same rotation, so the sign is dropped and the result lies between 0 and
        // 180.
        float d = std::fabs(Dot(a, b));
        // Rounding can lift the product of two equal rotations just above 1, where acos would
        // return NaN.
        d = d > 1.0f ? 1.0f : d;
        return 2.0f * std::acos(d) * kRad2Deg;
    }

    // Euler angles in degrees, each in [0, 360), inverse of Euler().
    Vector3 EulerAngles() const {
        // Rotation matrix columns for the yxz order; x is recovered from m12 = -sin(x).
        float m12 = 2.0f * (y * z - w * x);
        // Keeps rounding from pushing the sine outside the range asin accepts.
        float sx = std::clamp(-m12, -1.0f, 1.0f);
        float ax, ay, az;
        // Within about 0.26 degrees of x = 90 or -90 the arguments of both atan2 calls below
        // shrink towards zero, so y and z are separated this way only outside that band.
        if (std::fabs(sx) < 0.99999f) {
            // asin yields only -90 to 90, so other x angles come back as a different triple for
            // the same rotation: Euler(100, 0, 0) reads as about (80, 180, 180).
            ax = std::asin(sx);
            float m02 = 2.0f * (x * z + w * y);
            float m22 = 1.0f - 2.0f * (x * x + y * y);
            ay = std::atan2(m02, m22);
            float m10 = 2.0f * (x * y + w * z);
            float m11 = 1.0f - 2.0f * (x * x + z * z);
            az = std::atan2(m10, m11);
        } else {
            // Gimbal lock: put the whole turn into y.
            ax = sx > 0 ? kPi * 0.5f : -kPi * 0.5f;
            float m01 = 2.0f * (x * y - w * z);
            float m00 = 1.0f - 2.0f * (y * y + z * z);
            ay = std::atan2(-m01, m00);
            az = 0;
        }
        auto wrap = [](float r) {
            float d = r * kRad2Deg;
            d = std::fmod(d, 360.0f);
            if (d < 0) d += 360.0f;
            // Adding 360 to a tiny negative angle such as -0.000001 rounds to exactly 360 in a
            // float, which this turns into 0.
            if (d >= 360.0f) d -= 360.0f;
            return d;
        };
        return {wrap(ax), wrap(ay), wrap(az)};
    }

    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
};

inline Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = Dot(a, b);
    // b and -b are the same rotation; choosing the one on a's side makes the blend take the
    // shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Here the rotations are less than about 3.6 degrees apart and sin(th) below nears zero. A
    // straight blend, normalised afterwards, avoids dividing by it.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    // From the identity to 90 degrees about +y with t = 0.5, th is 45 degrees and both weights are
    // 0.541. The result is (0, 0.383, 0, 0.924), which is 45 degrees about +y.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Turns +z to `forward` and brings +y as close to `up` as a right angle to `forward` allows. `up`
// therefore need not be perpendicular, and neither vector needs unit length.
inline Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    // A zero direction gives the identity.
    if (f.SqrLength() < 1e-12f) return {};
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // Looking straight up or down with the default `up` leaves no sideways axis, so +z replaces
    // it: forward (0, 1, 0) gives r = (-1, 0, 0).
    if (r.SqrLength() < 1e-12f) r = Vector3::Cross(Vector3::Forward(), f).Normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Matrix with columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // Each case takes its root from a component that is not near zero, because s is the divisor
    // for the others. The identity has tr = 3, s = 4 and w = 1. A half turn about +y has tr = -1
    // and w = 0, so it goes to the m11 case, where s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Stored counts are 32-bit; whatever the store holds, sums stop at the limits.
inline int SaturatingAdd(int a, int b) {
    // Widening before the addition matters, because overflow of a signed int is undefined.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > 2147483647LL) return 2147483647;
    if (sum < -2147483648LL) return -2147483647 - 1;
    return static_cast<int>(sum);
}

namespace Mathf {
// NaN fails both comparisons and is returned unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Does not overshoot: with a step of 3, 0 moves to 3 on the way to 10, while 9 lands on 10.
// maxDelta must not be negative, or the value moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude but stays at least 0.000008, for values near
    // zero. Thus 1000 and 1000.0005 match within 0.001, while 0 and 0.00001 do not.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
}  // namespace Mathf

}  // namespace bs
