/*
 * Does the arithmetic for angles, vectors, rotations, 4x4 matrices and colour conversion. Public
 * angles are in degrees, and much of the rotation and matrix work runs in double and is rounded to
 * float at the end. Inputs without a usable answer, such as a zero axis or a singular matrix, are
 * caught by checks that return zero or identity. Matrices are stored as m[row][column] and
 * multiply column vectors, so translation sits in the fourth column and A * B applies B first.
 */
#include "core/math.h"

#include <algorithm>
#include <cfloat>

namespace furrow {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg2RadD = kPiD / 180.0;
constexpr double kRad2DegD = 180.0 / kPiD;

// Degrees wrapped into [0, 360) as a float (a value that would round to 360.0f reads as 0).
float Wrap360(double degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 and the added turn makes it 270. A tiny
    // negative such as -1e-9 ends up just below 360 in double and rounds to 360.0f, which the last
    // check sends to 0.
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    float f = static_cast<float>(r);
    if (f >= 360.0f || f == 0.0f) f = 0.0f;  // also turns -0 into +0
    return f;
}

Quat FromDoubles(double x, double y, double z, double w) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
            static_cast<float>(w)};
}

// Quaternion of the rotation matrix with columns (c0, c1, c2), assumed orthonormal.
Quat FromBasis(Vec3 c0, Vec3 c1, Vec3 c2) {
    double m00 = c0.x, m10 = c0.y, m20 = c0.z;
    double m01 = c1.x, m11 = c1.y, m21 = c1.z;
    double m02 = c2.x, m12 = c2.y, m22 = c2.z;
    double trace = m00 + m11 + m22;
    double x, y, z, w;
    // Each branch first finds a component whose size is at least one half, and s is four times
    // that, so the divisions never come near zero. Here trace + 1 equals 4w², so a positive trace
    // means w > 0.5. The identity has trace 3, giving s = 4 and w = 1. Otherwise the largest
    // diagonal entry shows which of x, y and z is biggest.
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (m21 - m12) / s;
        y = (m02 - m20) / s;
        z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    // q and -q are the same rotation, so dividing by a negative n normalises and fixes the sign in
    // one step.
    if (w < 0) n = -n;  // prefer w >= 0
    return FromDoubles(x / n, y / n, z / n, w / n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
namespace Mathf {

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // floor makes negative values wrap upward: Repeat(-1, 5) is -1 + 5 = 4. The clamp catches
    // rounding that would land just outside the range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Climbs to length and comes back: with length 3, t = 4 gives 3 - |4 - 3| = 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // fmod is exact, so small differences survive (Repeat would round -1e-7 up to 360).
    float d = std::fmod(target - current, 360.0f);
    // Brings the result into (-180, 180], so a half turn reads as +180 in either direction. From
    // 350 to 10 the difference is -340, which becomes 20.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within reach the target is returned as given, not as current + delta, which may differ from
    // it by whole turns.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the values, and the FLT_MIN term is a floor near zero. Without it,
    // comparing 0 with 0 would test 0 < 0 and fail.
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN * 8.0f);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // 3t² - 2t³ has zero slope at both ends, so motion starts and stops gently; t = 0.25 gives
    // 0.1875 - 0.03125 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
float Angle(Vec3 a, Vec3 b) {
    if (std::sqrt(a.LengthSquared() * b.LengthSquared()) < 1e-15f) return 0.0f;
    // Both arguments scale with the product of the two lengths, so the vectors need not be
    // normalised. atan2 also stays precise near 0 and 180 degrees, where acos does not.
    return std::atan2(Cross(a, b).Length(), Dot(a, b)) * kRad2Deg;
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    // Positive when axis lies on the side of Cross(from, to): from +x to +y about +z is +90, about
    // -z it is -90.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vec3 Project(Vec3 v, Vec3 onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < FLT_MIN) return Vec3();
    // Dividing by the squared length lets onNormal have any length above the cutoff.
    return onNormal * (Dot(v, onNormal) / sq);
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
    return v - Project(v, planeNormal);
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    float sq = v.LengthSquared();
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float sq = d.LengthSquared();
    // Stopping at the target prevents overshoot, and the zero test also protects the division
    // below. A negative maxDelta skips the stop and moves away from the target.
    if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
    return current + d * (maxDelta / std::sqrt(sq));
}

// ---------------------------------------------------------------------------------------------
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    double ax = axis.x, ay = axis.y, az = axis.z;
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len < kEpsilon) return Identity();
    double half = degrees * kDeg2RadD * 0.5;
    // Dividing by len here allows an axis of any length. A 90 degree turn about (0, 2, 0) gives s
    // = 0.7071 / 2, so y = 0.7071 and w = 0.7071.
    double s = std::sin(half) / len;
    return FromDoubles(ax * s, ay * s, az * s, std::cos(half));
}

// The z turn acts on a vector first, then x, then y, all about fixed axes. EulerAngles takes the
// matrix apart in the same order, so the two must change together.
Quat Quat::Euler(float x, float y, float z) {
    double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    // qy * qx * qz expanded.
    return FromDoubles(cy * sx * cz + sy * cx * sz,  //
                       sy * cx * cz - cy * sx * sz,  //
                       cy * cx * sz - sy * sx * cz,  //
                       cy * cx * cz + sy * sx * sz);
}

Vec3 Quat::EulerAngles() const {
    double qx = x, qy = y, qz = z, qw = w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n < kEpsilon || !std::isfinite(n)) return Vec3();
    qx /= n, qy /= n, qz /= n, qw /= n;
    // Rotation matrix entries used below (R = Ry * Rx * Rz).
    double r00 = 1 - 2 * (qy * qy + qz * qz);
    double r01 = 2 * (qx * qy - qw * qz);
    double r02 = 2 * (qx * qz + qw * qy);
    double r10 = 2 * (qx * qy + qw * qz);
    double r11 = 1 - 2 * (qx * qx + qz * qz);
    double r12 = 2 * (qy * qz - qw * qx);
    double r22 = 1 - 2 * (qx * qx + qy * qy);
    // R12 = -sin(pitch); R10 = cos(pitch) sin(roll); R11 = cos(pitch) cos(roll).
    double sinPitch = -r12;
    double cosPitch = std::sqrt(r10 * r10 + r11 * r11);
    // cosPitch is never negative, so pitch stays within -90 to 90 before wrapping, and a sine
    // rounded slightly past 1 does no harm as it would with asin. A pitch of -30 is returned as
    // 330.
    double pitch = std::atan2(sinPitch, cosPitch);
    double heading, roll;
    if (cosPitch > 1e-6) {
        heading = std::atan2(r02, r22);
        roll = std::atan2(r10, r11);
    } else {
        // Gimbal lock: only heading -/+ roll is defined; put it all in the heading.
        roll = 0;
        // With roll 0, r00 is cos(heading) and r01 is sin(pitch) * sin(heading), so the sign of
        // the pitch decides how r01 is read.
        heading = sinPitch > 0 ? std::atan2(r01, r00) : std::atan2(-r01, r00);
    }
    return {Wrap360(pitch * kRad2DegD), Wrap360(heading * kRad2DegD), Wrap360(roll * kRad2DegD)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f == Vec3()) return Identity();
    // With up = +y and forward = +z this gives +x, so local +z is the axis that ends up along
    // forward.
    Vec3 right = Cross(up.Normalized(), f);
    if (right.Length() < 1e-6f) {
        // forward parallel to up (or no up): keep local +x as near world +x as possible.
        right = ProjectOnPlane(Vec3::Right(), f);
        // When forward also lies along world x the projection above shrinks to nothing, so world
        // up supplies the side axis.
        if (right.Length() < 1e-3f) right = Cross(Vec3::Up(), f);
    }
    right.Normalize();
    Vec3 u = Cross(f, right).Normalized();
    right = Cross(u, f);  // re-orthogonalise so the basis is exactly orthonormal with f
    return FromBasis(right, u, f);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 f = from.Normalized(), t = to.Normalized();
    if (f == Vec3() || t == Vec3()) return Identity();
    float d = Dot(f, t);
    if (d >= 1.0f - 1e-7f) return Identity();
    // Opposite directions have no usable cross product. Any axis perpendicular to f serves for the
    // half turn, and w is cos(90) = 0; world x steps in when f is close to vertical.
    if (d <= -1.0f + 1e-6f) {
        Vec3 axis = ProjectOnPlane(Vec3::Up(), f);
        if (axis.Length() < 1e-3f) axis = ProjectOnPlane(Vec3::Right(), f);
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    Vec3 c = Cross(f, t);
    // The cross product has length sin(a) and 1 + d is 1 + cos(a), a pair in the ratio of sin(a/2)
    // to cos(a/2), so normalising yields the half-angle quaternion without trigonometry. At a
    // right angle both are 1, which normalises to 0.7071 each.
    return Quat(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quat Quat::Inverse() const {
    float n = Dot(*this, *this);
    if (n < FLT_MIN || !std::isfinite(n)) return Identity();
    // The conjugate divided by the squared length also inverts quaternions that are not of unit
    // length.
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (n < kEpsilon || !std::isfinite(n)) return Identity();
    return {x / n, y / n, z / n, w / n};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
    Quat q = Normalized();
    double vx = q.x, vy = q.y, vz = q.z;
    double s = std::sqrt(vx * vx + vy * vy + vz * vz);
    // With almost no rotation the axis is undefined, so a fixed one is returned.
    if (s < 1e-7) {
        degrees = 0.0f;
        axis = Vec3::Right();
        return;
    }
    // s is positive, so atan2 lies between 0 and 180 degrees and the doubled angle between 0 and
    // 360. A negative w gives more than 180.
    degrees = static_cast<float>(2.0 * std::atan2(s, static_cast<double>(q.w)) * kRad2DegD);
    axis = Vec3(static_cast<float>(vx / s), static_cast<float>(vy / s), static_cast<float>(vz / s));
}

float Angle(Quat a, Quat b) {
    Quat r = a.Normalized().Inverse() * b.Normalized();
    float s = Vec3(r.x, r.y, r.z).Length();
    // fabs treats r and -r alike, so the result is the shorter turn, from 0 to 180.
    return 2.0f * std::atan2(s, std::fabs(r.w)) * kRad2Deg;
}

Quat LerpUnclamped(Quat a, Quat b, float t) {
    // Negating b keeps its rotation but puts it on the same side as a, so the blend takes the
    // shorter way round.
    if (Dot(a, b) < 0.0f) b = Quat(-b.x, -b.y, -b.z, -b.w);
    float u = 1.0f - t;
    return Quat(a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t, a.w * u + b.w * t)
        .Normalized();
}

Quat Lerp(Quat a, Quat b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
    a = a.Normalized();
    b = b.Normalized();
    double cosTheta = Dot(a, b);
    if (cosTheta < 0) {
        b = Quat(-b.x, -b.y, -b.z, -b.w);
        cosTheta = -cosTheta;
    }
    // For nearly equal rotations sinTheta approaches zero and the weights below would lose their
    // precision; the linear blend is close enough there.
    if (cosTheta > 1.0 - 1e-6) return LerpUnclamped(a, b, t);
    double theta = std::acos(std::min(cosTheta, 1.0));
    double sinTheta = std::sin(theta);
    // theta is half the angle between the rotations. For rotations 120 degrees apart theta is 60,
    // and t = 0.5 weights both by sin(30) / sin(60) = 0.577.
    double wa = std::sin((1.0 - t) * theta) / sinTheta;
    double wb = std::sin(t * theta) / sinTheta;
    return FromDoubles(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                       a.w * wa + b.w * wb)
        .Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Turning at most 10 degrees of a 40 degree gap gives t = 0.25. A negative maxDegrees gives a
    // negative t and turns away from the target, which is why the unclamped form is used.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---------------------------------------------------------------------------------------------
Mat4 Mat4::Zero() {
    Mat4 r;
    for (auto& row : r.m)
        for (float& v : row) v = 0.0f;
    return r;
}

Mat4 Mat4::Translate(Vec3 t) {
    Mat4 r;
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Mat4 Mat4::Rotate(Quat q) {
    Mat4 r;
    float n = Dot(q, q);
    if (n < FLT_MIN || !std::isfinite(n)) return r;
    // 2 / n in place of 2 makes the matrix a pure rotation even when q is not of unit length.
    float s = 2.0f / n;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r.m[0][0] = 1 - s * (y * y + z * z);
    r.m[0][1] = s * (x * y - w * z);
    r.m[0][2] = s * (x * z + w * y);
    r.m[1][0] = s * (x * y + w * z);
    r.m[1][1] = 1 - s * (x * x + z * z);
    r.m[1][2] = s * (y * z - w * x);
    r.m[2][0] = s * (x * z - w * y);
    r.m[2][1] = s * (y * z + w * x);
    r.m[2][2] = 1 - s * (x * x + y * y);
    return r;
}

Mat4 Mat4::Scale(Vec3 s) {
    Mat4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = Rotate(q);
    // Scaling the columns equals Rotate(q) * Scale(s) without a full product, so a point is scaled
    // first, then rotated, then moved.
    for (int row = 0; row < 3; ++row) {
        r.m[row][0] *= s.x;
        r.m[row][1] *= s.y;
        r.m[row][2] *= s.z;
    }
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    double tanHalf = std::tan(fovYDegrees * kDeg2RadD * 0.5);
    // Written as a negation so that a NaN field of view is rejected too.
    if (!(tanHalf > 0) || !std::isfinite(tanHalf) || aspect == 0.0f || nearZ == farZ)
        return Identity();
    double f = 1.0 / tanHalf;
    double n = nearZ, fa = farZ;
    Mat4 r = Zero();
    r.m[0][0] = static_cast<float>(f / aspect);
    r.m[1][1] = static_cast<float>(f);
    // The view looks along -z, and the -1 below puts -z into w. Depth then runs from -1 at nearZ
    // to 1 at farZ: with planes 1 and 3 the entries are -2 and -3, so z = -1 gives (2 - 3) / 1 =
    // -1 and z = -3 gives (6 - 3) / 3 = 1.
    r.m[2][2] = static_cast<float>((fa + n) / (n - fa));
    r.m[2][3] = static_cast<float>(2.0 * fa * n / (n - fa));
    r.m[3][2] = -1.0f;
    return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    if (left == right || bottom == top || nearZ == farZ) return Identity();
    double rl = double(right) - left, tb = double(top) - bottom, fn = double(farZ) - nearZ;
    Mat4 r;
    r.m[0][0] = static_cast<float>(2.0 / rl);
    r.m[1][1] = static_cast<float>(2.0 / tb);
    // Negative for the same view along -z: z = -nearZ maps to -1 and z = -farZ to 1.
    r.m[2][2] = static_cast<float>(-2.0 / fn);
    r.m[0][3] = static_cast<float>(-(double(right) + left) / rl);
    r.m[1][3] = static_cast<float>(-(double(top) + bottom) / tb);
    r.m[2][3] = static_cast<float>(-(double(farZ) + nearZ) / fn);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] +
                        m[i][3] * o.m[3][j];
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
    // With w = 0 the point has no finite image, so the undivided coordinates are returned.
    if (r.w == 0.0f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
    // Skips the bottom row and the divide, so it agrees with MultiplyPoint only when that row is 0
    // 0 0 1, as in a TRS matrix.
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
    // The fourth column is left out, so directions are turned and scaled but not moved.
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::Transposed() const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
}

namespace {

// Determinant of the 3x3 minor of a that leaves out row skipR and column skipC.
double Minor(const double a[4][4], int skipR, int skipC) {
    // Lists the rows and columns that remain: skipR = 1 gives rs = 0, 2, 3.
    int rs[3], cs[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != skipR) rs[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != skipC) cs[k++] = i;
    auto e = [&](int r, int c) { return a[rs[r]][cs[c]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

void ToDoubles(const Mat4& src, double a[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = src.m[i][j];
}

}  // namespace

float Mat4::Determinant() const {
    double a[4][4];
    ToDoubles(*this, a);
    double det = 0;
    // Expands along the top row, where the signs alternate starting with plus.
    for (int c = 0; c < 4; ++c) det += ((c & 1) ? -1.0 : 1.0) * a[0][c] * Minor(a, 0, c);
    return static_cast<float>(det);
}

Mat4 Mat4::Inverse() const {
    double a[4][4];
    ToDoubles(*this, a);
    double cof[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) cof[i][j] = (((i + j) & 1) ? -1.0 : 1.0) * Minor(a, i, j);
    double det = 0;
    for (int c = 0; c < 4; ++c) det += a[0][c] * cof[0][c];
    // Hadamard: |det| <= product of the row lengths; a much smaller det means singular.
    double bound = 1.0;
    for (int i = 0; i < 4; ++i)
        bound *= std::sqrt(a[i][0] * a[i][0] + a[i][1] * a[i][1] + a[i][2] * a[i][2] +
                           a[i][3] * a[i][3]);
    // The limit scales with the matrix, so small entries alone do not count as singular: 1e-5
    // times the identity has det and bound both at 1e-20 and still inverts.
    if (!std::isfinite(det) || det == 0.0 || std::fabs(det) <= 1e-12 * bound) return Zero();
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = cof[j][i] / det;  // adjugate = transposed cofactors
            // A value that fits a double can overflow a float; one such entry makes the whole
            // result zero rather than partly infinite.
            if (!std::isfinite(static_cast<float>(v))) return Zero();
            r.m[i][j] = static_cast<float>(v);
        }
    return r;
}

bool operator==(const Mat4& a, const Mat4& b) {
    // Exact comparison: a matrix holding NaN is not equal even to itself, while +0 and -0 match.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
namespace {
uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    // Rounding to nearest, not truncating, lets a byte survive ToColor and back: 128 / 255 * 255
    // returns to 128 even if the product falls slightly short.
    return static_cast<uint8_t>(std::nearbyint(v * 255.0f));
}
}  // namespace

Color32 ToColor32(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color ToColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace furrow
