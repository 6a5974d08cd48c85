// The game's math vocabulary: scalars, vectors, quaternions, 4x4 matrices, colours, rects, bounds.
//
// World conventions (see DESIGN.md "World conventions"):
// - Left-handed axes: +x right, +y up, +z forward. Positive rotation about an axis is clockwise
//   when looking along it, so +90 about y turns +z to +x and +90 about x turns +z to -y. With
//   these conventions the standard quaternion formulas apply unchanged.
// - Euler (x, y, z) in degrees: roll z about forward, then pitch x about right, then heading y
//   about up: q = qy * qx * qz. Euler angles read back lie in [0, 360); at gimbal lock
//   (pitch +-90) the roll reads back as 0 and the whole turn about the vertical goes into y.
// - q1 * q2 applies q2 first, in q1's own axes.
// - Mat4: m[R][C] is row R column C; points are column vectors, M * (x, y, z, 1); TRS = T*R*S.
// - Projection matrices are OpenGL's (camera looks along -z, clip z in [-w, w]).
#pragma once
#include <cmath>
#include <cstdint>

namespace furrow {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-5f;

namespace Mathf {

inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
// 1 for f >= 0, -1 otherwise.
inline float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}
inline bool IsFinite(float f) {
    return std::isfinite(f);
}
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// t wrapped into [0, length]; 0 when length is 0.
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference target - current in degrees, in (-180, 180] (a half turn reads
// as +180).
float DeltaAngle(float current, float target);
// Lerp between angles in degrees the short way round (t clamped).
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
// Relative test: |a - b| < max(1e-6 * max(|a|, |b|), 8 * FLT_MIN), i.e. a relative
// test only (0 and 1e-6 are not approximately equal; compare against kEpsilon for that).
bool Approximately(float a, float b);
// Hermite interpolation from -> to (t clamped).
float SmoothStep(float from, float to, float t);

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
struct Vec2 {
    float x = 0, y = 0;

    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float len = Length();
        return len < kEpsilon ? Vec2{} : Vec2{x / len, y / len};
    }
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator-(Vec2 a) {
    return {-a.x, -a.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline Vec2 operator*(float s, Vec2 a) {
    return {a.x * s, a.y * s};
}
inline Vec2 operator/(Vec2 a, float s) {
    return {a.x / s, a.y / s};
}
inline bool operator==(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(Vec2 a, Vec2 b) {
    return !(a == b);
}
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Distance(Vec2 a, Vec2 b) {
    return (a - b).Length();
}

// ---------------------------------------------------------------------------------------------
struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // 0 -> x, 1 -> y, 2 -> z; any other index reads z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Unit vector in the same direction; the zero vector when the length is below kEpsilon.
    Vec3 Normalized() const {
        float len = Length();
        return len < kEpsilon ? Vec3() : Vec3(x / len, y / len, z / len);
    }
    void Normalize() { *this = Normalized(); }

    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
};
constexpr Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vec3 operator*(float s, Vec3 a) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr Vec3 operator/(Vec3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
constexpr bool operator==(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vec3 a, Vec3 b) {
    return !(a == b);
}

constexpr float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) {
    return (a - b).Length();
}
constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
constexpr Vec3 Scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Vec3 Min(Vec3 a, Vec3 b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 Max(Vec3 a, Vec3 b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Unsigned angle between a and b in degrees, 0..180; 0 when either is (nearly) zero.
float Angle(Vec3 a, Vec3 b);
// Angle from -> to in degrees, negative when the turn is anticlockwise looking along axis
// (i.e. when Dot(axis, Cross(from, to)) < 0). Range [-180, 180].
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// v projected onto the line along onNormal (need not be unit); zero for a zero normal.
Vec3 Project(Vec3 v, Vec3 onNormal);
// v with its component along planeNormal removed.
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
// v shortened to at most maxLength.
Vec3 ClampMagnitude(Vec3 v, float maxLength);
// Moves current towards target by at most maxDelta, never overshooting.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

// ---------------------------------------------------------------------------------------------
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};
inline Vec4 operator+(Vec4 a, Vec4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vec4 operator-(Vec4 a, Vec4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vec4 operator-(Vec4 a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
inline Vec4 operator*(Vec4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline Vec4 operator*(float s, Vec4 a) {
    return a * s;
}
inline bool operator==(Vec4 a, Vec4 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(Vec4 a, Vec4 b) {
    return !(a == b);
}
inline float Dot(Vec4 a, Vec4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// ---------------------------------------------------------------------------------------------
// Rotation quaternion (x, y, z = axis * sin(angle / 2), w = cos(angle / 2)).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation by degrees about axis (normalised here; a zero axis gives identity).
    static Quat AngleAxis(float degrees, Vec3 axis);
    // qy * qx * qz: roll z about forward, then pitch x about right, then heading y about up.
    static Quat Euler(float x, float y, float z);
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Turns +z onto forward, keeping +y as near up as possible. A zero forward gives identity;
    // forward parallel to up keeps local +x on the world +x side (a pure pitch for world up).
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Shortest rotation taking direction from onto direction to. Opposite directions turn 180
    // degrees about an axis perpendicular to from (world up when possible); zero input: identity.
    static Quat FromToRotation(Vec3 from, Vec3 to);

    // Euler angles (x, y, z) in degrees, each in [0, 360), with Euler(EulerAngles()) == *this
    // as a rotation. At gimbal lock (pitch +-90) z reads back as 0.
    Vec3 EulerAngles() const;
    // Inverse rotation (conjugate over the squared norm); identity for a zero quaternion.
    Quat Inverse() const;
    // Unit quaternion; identity when the norm is below kEpsilon.
    Quat Normalized() const;
    // Angle in degrees, in [0, 360], and unit axis; (1, 0, 0) when the angle is 0.
    void ToAngleAxis(float& degrees, Vec3& axis) const;
};
// Hamilton product: applies b first, then a.
constexpr Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Rotates v by the (unit) quaternion q: q v q^-1.
constexpr Vec3 operator*(Quat q, Vec3 v) {
    Vec3 u(q.x, q.y, q.z);
    Vec3 t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}
constexpr bool operator==(Quat a, Quat b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Quat a, Quat b) {
    return !(a == b);
}
constexpr float Dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Angle in degrees (0..180) of the rotation taking a to b.
float Angle(Quat a, Quat b);
// Normalised linear interpolation, taking the short way (t clamped).
Quat Lerp(Quat a, Quat b, float t);
Quat LerpUnclamped(Quat a, Quat b, float t);
// Spherical interpolation, taking the short way (t clamped); nlerp when a and b nearly match.
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
// Rotates from towards to by at most maxDegrees, never overshooting.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
inline bool IsFinite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---------------------------------------------------------------------------------------------
// Row-major storage, m[row][column]; points are column vectors: M * (x, y, z, 1).
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Identity() { return Mat4{}; }
    static Mat4 Zero();
    static Mat4 Translate(Vec3 t);
    static Mat4 Rotate(Quat r);
    static Mat4 Scale(Vec3 s);
    // T * R * S.
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    // OpenGL perspective: camera looks along -z; z = -nearZ maps to NDC -1, z = -farZ to +1.
    // Degenerate arguments (fov, aspect or depth range of zero) give identity.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    // OpenGL orthographic (glOrtho); degenerate extents give identity.
    static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);

    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    // Full transform with the divide by w (no divide when w is 0).
    Vec3 MultiplyPoint(Vec3 p) const;
    // Affine transform: top three rows, w taken as 1, no divide.
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    // Upper-left 3x3 only (directions).
    Vec3 MultiplyVector(Vec3 v) const;

    // General inverse; all zeros for a singular (or numerically singular) matrix, never NaN.
    Mat4 Inverse() const;
    Mat4 Transposed() const;
    float Determinant() const;

    Vec4 GetColumn(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c]}; }
    Vec4 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    void SetColumn(int c, Vec4 v) {
        m[0][c] = v.x;
        m[1][c] = v.y;
        m[2][c] = v.z;
        m[3][c] = v.w;
    }
    void SetRow(int r, Vec4 v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = v.w;
    }

    // Row-major pointer to the 16 floats.
    const float* Data() const { return &m[0][0]; }
    // Column-major copy, as glUniformMatrix4fv(..., GL_FALSE, ...) expects.
    void ToColumnMajor(float out[16]) const {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) out[c * 4 + r] = m[r][c];
    }
};
bool operator==(const Mat4& a, const Mat4& b);
inline bool operator!=(const Mat4& a, const Mat4& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------------------------
// Linear RGBA, nominally in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    // A warm yellow (1, 0.92, 0.016), not pure (1, 1, 0).
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};
constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(Color x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
constexpr Color operator*(float s, Color x) {
    return x * s;
}
constexpr Color operator/(Color x, float s) {
    return {x.r / s, x.g / s, x.b / s, x.a / s};
}
constexpr bool operator==(Color x, Color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color x, Color y) {
    return !(x == y);
}
inline Color LerpUnclamped(Color a, Color b, float t) {
    return a + (b - a) * t;
}
inline Color Lerp(Color a, Color b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
constexpr bool operator==(Color32 x, Color32 y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color32 x, Color32 y) {
    return !(x == y);
}
// Each channel clamped to [0, 1] (NaN reads as 0), times 255, rounded to nearest (halves to even).
Color32 ToColor32(Color c);
// Each channel divided by 255.
Color ToColor(Color32 c);

// ---------------------------------------------------------------------------------------------
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float XMin() const { return std::fmin(x, x + width); }
    float XMax() const { return std::fmax(x, x + width); }
    float YMin() const { return std::fmin(y, y + height); }
    float YMax() const { return std::fmax(y, y + height); }
    // Half-open: min edges inside, max edges outside. Negative sizes are allowed.
    bool Contains(Vec2 p) const {
        return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax();
    }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Axis-aligned box: centre and half-size.
struct Bounds {
    Vec3 center, extents;

    static Bounds FromMinMax(Vec3 min, Vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    Vec3 Size() const { return extents * 2.0f; }
    // Grows to include p.
    void Encapsulate(Vec3 p) { *this = FromMinMax(furrow::Min(Min(), p), furrow::Max(Max(), p)); }
    void Encapsulate(const Bounds& b) {
        *this = FromMinMax(furrow::Min(Min(), b.Min()), furrow::Max(Max(), b.Max()));
    }
    // Closed box: points on the faces are inside.
    bool Contains(Vec3 p) const {
        Vec3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
};

}  // namespace furrow
