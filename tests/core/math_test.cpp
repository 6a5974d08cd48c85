/*
 * Pins down the math library's conventions and edge cases with numeric checks: axis directions,
 * angle signs and units, multiplication order, matrix layout and results for degenerate input.
 * Small helpers compare vectors, matrices and rotations within a tolerance, and the tests build on
 * them. Several tests compute the same result by two routes, such as a matrix against a
 * quaternion, so a sign or order change in one route shows up as a mismatch. Exact comparison is
 * kept for results that must not drift, such as the identity or zero fallbacks. The tests share no
 * mutable state and can run in any order.
 */
#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace furrow {
namespace {

constexpr float kTol = 1e-4f;

// The checks are non-fatal, so one call can report several wrong components, each labelled with
// its axis.
void ExpectNear(Vec3 a, Vec3 b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol) << "x";
    EXPECT_NEAR(a.y, b.y, tol) << "y";
    EXPECT_NEAR(a.z, b.z, tol) << "z";
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(Quat a, Quat b, float degTol = 0.01f) {
    // Comparing by angle in degrees avoids a component-wise mismatch between q and -q. A NaN angle
    // fails too, because NaN < degTol is false.
    EXPECT_LT(Angle(a, b), degTol)
        << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y
        << "," << b.z << "," << b.w << ")";
}

void ExpectUnit(Quat q) {
    EXPECT_NEAR(std::sqrt(Dot(q, q)), 1.0f, 1e-5f);
}

// Passing a tol of 0 turns this into an exact comparison, which the double transpose check relies
// on.
void ExpectNear(const Mat4& a, const Mat4& b, float tol = kTol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}

// ----- conventions ---------------------------------------------------------------------------

TEST(MathConventions, PositiveHeadingTurnsForwardToRight) {
    // Angles are in degrees, and Euler takes them as (pitch, heading, roll) about x, y and z. A
    // quarter turn about up must take +Z to +X; the opposite handedness would give -X.
    ExpectNear(Quat::AngleAxis(90, Vec3::Up()) * Vec3::Forward(), Vec3::Right());
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
}

TEST(MathConventions, PositivePitchLooksDown) {
    ExpectNear(Quat::AngleAxis(90, Vec3::Right()) * Vec3::Forward(), Vec3::Down());
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
}

TEST(MathConventions, EulerIsHeadingTimesPitchTimesRoll) {
    // Each row is x, y, z, that is pitch, heading, roll, while the composition below uses them in
    // the order e[1], e[0], e[2].
    const float table[][3] = {{10, 20, 30}, {-45, 120, 200}, {89, -30, 15}, {170, 300, -60},
                              {0, 0, 45},   {30, 0, 0},      {0, 75, 0}};
    for (auto& e : table) {
        // The rightmost factor acts on a vector first, so roll is applied, then pitch, then
        // heading.
        Quat composed = Quat::AngleAxis(e[1], Vec3::Up()) * Quat::AngleAxis(e[0], Vec3::Right()) *
                        Quat::AngleAxis(e[2], Vec3::Forward());
        ExpectSameRotation(Quat::Euler(e[0], e[1], e[2]), composed, 1e-3f);
        ExpectSameRotation(Quat::Euler(Vec3(e[0], e[1], e[2])), composed, 1e-3f);
    }
}

TEST(MathConventions, ProductAppliesRightOperandFirstInLocalAxes) {
    Quat heading = Quat::AngleAxis(90, Vec3::Up());
    Quat pitch = Quat::AngleAxis(45, Vec3::Right());
    Vec3 v(0.3f, -1.2f, 2.0f);
    ExpectNear((heading * pitch) * v, heading * (pitch * v));
    // Turned right, then pitched down in its own axes: looks right and down.
    float s = std::sqrt(0.5f);
    // Pitching forward (0,0,1) down by 45 gives (0,-s,s) with s about 0.707; the 90 degree heading
    // then turns the z part into x, giving (s,-s,0). Swapping the operands would give a different
    // vector.
    ExpectNear((heading * pitch) * Vec3::Forward(), Vec3(s, -s, 0));
}

// ----- Euler round trips ---------------------------------------------------------------------

TEST(MathEuler, RoundTripsAndReadsBackInRange) {
    // The rows mix ordinary angles with negative ones, ones beyond a full turn, pitches past
    // vertical and pitches at the poles, such as 450, which equals 90.
    const float table[][3] = {
        {0, 0, 0},     {10, 20, 30},    {-10, -20, -30},       {45, 180, 90},   {359, 1, 359.5f},
        {-89, 270, 5}, {60, 720, -540}, {30, -1, 0},           {0, 0, 180},     {80, 90, 270},
        {120, 30, 40}, {-170, 10, 20},  {0.001f, 359.999f, 0}, {200, 200, 200}, {89.9f, 10, 20},
        {90, 30, 40},  {-90, 30, 40},   {270, 0, 0},           {90, 0, 0},      {450, 45, 45},
    };
    for (auto& e : table) {
        SCOPED_TRACE(testing::Message() << e[0] << "," << e[1] << "," << e[2]);
        Quat q = Quat::Euler(e[0], e[1], e[2]);
        Vec3 back = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // The rotation is compared before the angles because different triples can describe the
        // same rotation: (120,30,40) equals (60,210,220).
        ExpectSameRotation(Quat::Euler(back), q);
        // Inside the unambiguous range the very same angles come back (mod 360).
        float pitch = Mathf::DeltaAngle(0, e[0]);
        // DeltaAngle folds the pitch into -180 to 180, so 359 becomes -1 and is compared, while
        // 120 and the poles are skipped.
        if (std::fabs(pitch) < 89.0f) {
            // Taking the wrapped difference lets 359.999 and 0 count as close, where plain
            // subtraction would report almost 360.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(back[i], e[i]), 0, 1e-2f);
        }
    }
}

TEST(MathEuler, NegativeAnglesReadBackWrapped) {
    Vec3 e = Quat::Euler(-10, -20, -30).EulerAngles();
    ExpectNear(e, Vec3(350, 340, 330), 1e-3f);
}

TEST(MathEuler, TinyNegativeReadsAsZeroNot360) {
    // Adding 360 to -1e-6 rounds to exactly 360 in float, as neighbouring floats there are about
    // 3e-5 apart. A plain wrap would therefore break the half-open range [0, 360).
    Vec3 e = Quat::Euler(-1e-6f, -1e-6f, -1e-6f).EulerAngles();
    for (int i = 0; i < 3; ++i) EXPECT_LT(e[i], 360.0f);
}

TEST(MathEuler, GimbalLockPutsTurnIntoHeading) {
    // Looking straight down: roll and heading act about the same axis; roll reads back as 0.
    Vec3 down = Quat::Euler(90, 30, 40).EulerAngles();
    EXPECT_NEAR(down.x, 90, 1e-2f);
    EXPECT_EQ(down.z, 0.0f);
    // Straight down, only heading minus roll can be recovered: 30 - 40 = -10, which may read back
    // as 350.
    EXPECT_NEAR(Mathf::DeltaAngle(down.y, 30 - 40), 0, 1e-2f);

    Vec3 up = Quat::Euler(-90, 30, 40).EulerAngles();
    EXPECT_NEAR(up.x, 270, 1e-2f);
    EXPECT_EQ(up.z, 0.0f);
    // Straight up the two turns add instead: 30 + 40 = 70. The pitch of -90 reads back as 270.
    EXPECT_NEAR(Mathf::DeltaAngle(up.y, 30 + 40), 0, 1e-2f);

    // With no roll to fold in, the heading survives the pole unchanged.
    Vec3 plain = Quat::Euler(90, 30, 0).EulerAngles();
    ExpectNear(plain, Vec3(90, 30, 0), 1e-2f);
}

// ----- LookRotation / FromToRotation ---------------------------------------------------------

TEST(MathLookRotation, ForwardOntoDirectionUpNearWorldUp) {
    // Most of these directions are not unit length, and (0,-1,0.001) is almost vertical, where up
    // x d is very short and normalizing it magnifies rounding errors.
    const Vec3 dirs[] = {{0, 0, 1},   {1, 0, 0},        {0, 0, -1},          {-1, 0, 0},
                         {1, 1, 1},   {-3, 0.5f, 2},    {0.2f, -0.9f, 0.1f}, {0, -1, 0.001f},
                         {5, -2, -7}, {0, 0.99f, -0.1f}};
    for (Vec3 d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        Quat q = Quat::LookRotation(d);
        ExpectUnit(q);
        Vec3 n = d.Normalized();
        ExpectNear(q * Vec3::Forward(), n);
        Vec3 u = q * Vec3::Up();
        Vec3 r = q * Vec3::Right();
        EXPECT_NEAR(Dot(u, n), 0, kTol);
        EXPECT_NEAR(r.y, 0, kTol);  // right stays horizontal
        // Local up is as close to world up as a vector perpendicular to d can be.
        EXPECT_NEAR(u.y, std::sqrt(1 - n.y * n.y), 1e-3f);
        // Matches the documented basis: x = normalize(up x d), y = d x x.
        ExpectNear(r, Cross(Vec3::Up(), n).Normalized());
    }
}

TEST(MathLookRotation, ZeroDirectionIsIdentity) {
    EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(MathLookRotation, StraightUpOrDownIsFiniteAndExact) {
    // For a vertical direction up x d is zero and defines no right axis. The expected fallback
    // keeps right at world right, whatever the length of d.
    for (Vec3 d : {Vec3::Up(), Vec3::Down(), Vec3(0, 0.01f, 0), Vec3(0, -5, 0)}) {
        Quat q = Quat::LookRotation(d);
        ASSERT_TRUE(IsFinite(q));
        ExpectUnit(q);
        ExpectNear(q * Vec3::Forward(), d.Normalized());
        ExpectNear(q * Vec3::Right(), Vec3::Right());  // a pure pitch
    }
    ExpectSameRotation(Quat::LookRotation(Vec3::Down()), Quat::Euler(90, 0, 0));
}

TEST(MathLookRotation, CustomUp) {
    Quat q = Quat::LookRotation(Vec3::Forward(), Vec3::Right());  // rolled onto its side
    ExpectNear(q * Vec3::Forward(), Vec3::Forward());
    ExpectNear(q * Vec3::Up(), Vec3::Right());
    // The up hint is parallel to the direction and cannot fix the roll, so only finiteness and the
    // forward axis are checked.
    Quat p = Quat::LookRotation(Vec3::Right(), Vec3::Right());  // parallel: still finite
    ASSERT_TRUE(IsFinite(p));
    ExpectNear(p * Vec3::Forward(), Vec3::Right());
}

TEST(MathFromTo, MapsFromOntoTo) {
    // The third and fourth pairs point in opposite directions, where the cross product is zero and
    // many half turns are valid. The loop therefore checks where the vector lands, not a
    // particular quaternion.
    const Vec3 pairs[][2] = {{{0, 0, 1}, {1, 0, 0}},
                             {{1, 2, 3}, {-2, 0.5f, 1}},
                             {{0, 0, 1}, {0, 0, -1}},
                             {{0, 1, 0}, {0, -2, 0}},
                             {{1, 0, 0}, {1, 0, 0}}};
    for (auto& p : pairs) {
        Quat q = Quat::FromToRotation(p[0], p[1]);
        ASSERT_TRUE(IsFinite(q));
        ExpectUnit(q);
        ExpectNear(q * p[0].Normalized(), p[1].Normalized());
    }
    EXPECT_EQ(Quat::FromToRotation(Vec3::Zero(), Vec3::Up()), Quat::Identity());
}

// ----- quaternion helpers ---------------------------------------------------------------------

TEST(MathQuat, InverseAngleAxisAndAngle) {
    Quat q = Quat::Euler(20, 130, -40);
    ExpectSameRotation(q * q.Inverse(), Quat::Identity());
    float deg;
    Vec3 axis;
    // The axis has length 3, so this also shows that AngleAxis accepts a non-unit axis and that
    // ToAngleAxis hands back a unit one.
    Quat::AngleAxis(70, Vec3(1, 2, -2)).ToAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 70, 1e-3f);
    ExpectNear(axis, Vec3(1, 2, -2).Normalized());
    // A zero turn has no defined axis, so only the angle is checked.
    Quat::Identity().ToAngleAxis(deg, axis);
    EXPECT_EQ(deg, 0.0f);
    EXPECT_NEAR(Angle(Quat::Identity(), Quat::AngleAxis(30, Vec3::Up())), 30, 1e-3f);
    // The headings differ by 340 degrees one way and 20 the other; Angle must report the shorter.
    EXPECT_NEAR(Angle(Quat::AngleAxis(-170, Vec3::Up()), Quat::AngleAxis(170, Vec3::Up())), 20,
                1e-3f);
    EXPECT_EQ(Quat::AngleAxis(45, Vec3::Zero()), Quat::Identity());
}

TEST(MathQuat, SlerpAndLerpMidpoints) {
    Quat a = Quat::Identity();
    Quat b = Quat::AngleAxis(90, Vec3::Up());
    Quat mid = Quat::AngleAxis(45, Vec3::Up());
    ExpectSameRotation(Slerp(a, b, 0.5f), mid);
    // Lerp matches Slerp at the midpoint by symmetry; elsewhere its angular speed varies, so the
    // quarter point below is checked for Slerp alone.
    ExpectSameRotation(Lerp(a, b, 0.5f), mid);
    EXPECT_NEAR(Angle(a, Slerp(a, b, 0.25f)), 22.5f, 1e-3f);  // constant angular speed
    ExpectSameRotation(Slerp(a, b, 2.0f), b);                 // t clamped
    ExpectSameRotation(Lerp(a, b, -1.0f), a);
    // Without clamping, t = 2 carries on past b to 2 * 90 = 180 degrees.
    ExpectSameRotation(SlerpUnclamped(a, b, 2.0f), Quat::AngleAxis(180, Vec3::Up()));
    // A straight blend of two unit quaternions is shorter than 1, so Lerp has to renormalize.
    ExpectUnit(Lerp(a, b, 0.3f));
}

TEST(MathQuat, InterpolationTakesShortWay) {
    Quat a = Quat::AngleAxis(170, Vec3::Up());
    Quat b = Quat::AngleAxis(-170, Vec3::Up());
    // The short way from 170 to -170 passes through 180; averaging the raw angles would give 0,
    // facing the opposite way.
    ExpectSameRotation(Slerp(a, b, 0.5f), Quat::AngleAxis(180, Vec3::Up()));
    ExpectSameRotation(Lerp(a, b, 0.5f), Quat::AngleAxis(180, Vec3::Up()));
    // b given with the opposite sign (same rotation) still goes the short way.
    Quat c = Quat::AngleAxis(90, Vec3::Up());
    Quat negC(-c.x, -c.y, -c.z, -c.w);
    // The dot product of identity and negC is about -0.707. One end has to be negated before
    // blending, or the path would take the long way round.
    ExpectSameRotation(Slerp(Quat::Identity(), negC, 0.5f), Quat::AngleAxis(45, Vec3::Up()));
    ExpectSameRotation(Lerp(Quat::Identity(), negC, 0.5f), Quat::AngleAxis(45, Vec3::Up()));
}

TEST(MathQuat, SlerpNearlyEqualIsFinite) {
    // The sine of the angle between these inputs is nearly zero, and zero for equal ones, so the
    // usual slerp division would be unstable or give NaN.
    Quat a = Quat::AngleAxis(10, Vec3::Right());
    Quat b = Quat::AngleAxis(10.0001f, Vec3::Right());
    Quat s = Slerp(a, b, 0.5f);
    ASSERT_TRUE(IsFinite(s));
    ExpectSameRotation(s, a);
    ASSERT_TRUE(IsFinite(Slerp(a, a, 0.5f)));
}

TEST(MathQuat, RotateTowards) {
    Quat a = Quat::Identity();
    Quat b = Quat::AngleAxis(90, Vec3::Right());
    EXPECT_NEAR(Angle(a, RotateTowards(a, b, 30)), 30, 1e-3f);
    // A step larger than the remaining 90 degrees must stop at b and not overshoot.
    ExpectSameRotation(RotateTowards(a, b, 500), b);
}

// ----- matrices --------------------------------------------------------------------------------

TEST(MathMat4, DefaultIsIdentityAndLayout) {
    Mat4 m;
    EXPECT_EQ(m, Mat4::Identity());
    Mat4 t = Mat4::Translate(Vec3(1, 2, 3));
    // Translation sits in the last column. Element (0,3) is index 0*4+3 = 3 in row-major storage
    // and 3*4+0 = 12 in the column-major copy.
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t.Data()[3], 1.0f);  // row-major
    float cm[16];
    t.ToColumnMajor(cm);
    EXPECT_EQ(cm[12], 1.0f);
    EXPECT_EQ(cm[13], 2.0f);
    EXPECT_EQ(cm[14], 3.0f);
    EXPECT_EQ(t.GetColumn(3), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(t.GetRow(0), (Vec4{1, 0, 0, 1}));
}

TEST(MathMat4, TRSMatchesQuaternionOnPoints) {
    Vec3 t(3, -1, 7);
    Quat r = Quat::Euler(25, 140, -60);
    // Unequal factors expose a wrong scale and rotation order, and the negative one adds
    // mirroring.
    Vec3 s(2, 0.5f, -1.5f);
    Mat4 m = Mat4::TRS(t, r, s);
    ExpectNear(m, Mat4::Translate(t) * Mat4::Rotate(r) * Mat4::Scale(s));
    for (Vec3 p : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(-2, 3.5f, 0.25f)}) {
        Vec3 expected = t + r * Scale(s, p);
        ExpectNear(m.MultiplyPoint3x4(p), expected);
        // The matrix is affine, so w stays 1 and the version with the perspective divide must
        // agree with the 3x4 one.
        ExpectNear(m.MultiplyPoint(p), expected);
        ExpectNear(Mat4::Rotate(r).MultiplyVector(p), r * p);
    }
}

TEST(MathMat4, InverseRoundTrip) {
    Mat4 m = Mat4::TRS(Vec3(3, -1, 7), Quat::Euler(25, 140, -60), Vec3(2, 0.5f, 4));
    ExpectNear(m * m.Inverse(), Mat4::Identity());
    ExpectNear(m.Inverse() * m, Mat4::Identity());
    // Perspective makes the bottom row differ from (0,0,0,1), so an inverse that assumes an affine
    // matrix would fail here.
    Mat4 p = Mat4::Perspective(60, 1.5f, 0.3f, 500) * m;
    ExpectNear(p * p.Inverse(), Mat4::Identity(), 1e-3f);
    ExpectNear(m.Transposed().Transposed(), m, 0);
}

TEST(MathMat4, SingularInverseIsZeroNotNaN) {
    for (Mat4 s : {Mat4::Scale(Vec3(1, 0, 1)), Mat4::Zero()}) {
        Mat4 inv = s.Inverse();
        EXPECT_EQ(inv, Mat4::Zero());
    }
    // Row 3 keeps its default identity values, so the dependence among the first three rows alone
    // makes the matrix singular. The entries are exact in binary, so the row sum holds without
    // rounding.
    Mat4 dependent;  // row 2 = row 0 + row 1
    dependent.SetRow(0, {1, 2, 3, 4});
    dependent.SetRow(1, {0.5f, -1, 2, 0});
    dependent.SetRow(2, {1.5f, 1, 5, 4});
    EXPECT_EQ(dependent.Inverse(), Mat4::Zero());
}

TEST(MathMat4, PerspectiveMapsNearFarToMinusOnePlusOne) {
    float n = 0.3f, f = 1000.0f, fov = 60.0f, aspect = 16.0f / 9.0f;
    Mat4 p = Mat4::Perspective(fov, aspect, n, f);
    // View space looks along -Z, so a point at distance n has z = -n.
    EXPECT_NEAR(p.MultiplyPoint(Vec3(0, 0, -n)).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint(Vec3(0, 0, -f)).z, 1.0f, 1e-4f);
    // At distance 10 the half height is 10 * tan(30), about 5.77, and the half width is that times
    // the aspect; this corner must land at (1,1).
    float halfH = 10.0f * std::tan(fov * 0.5f * kDeg2Rad);
    Vec3 corner = p.MultiplyPoint(Vec3(halfH * aspect, halfH, -10.0f));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // Before the divide, w holds the distance in front of the camera, -z, here 0.3.
    Vec4 clip = p * Vec4{0, 0, -n, 1};
    EXPECT_NEAR(clip.w, n, 1e-6f);
}

TEST(MathMat4, OrthoMapsBoxToNdcCube) {
    Mat4 o = Mat4::Ortho(-2, 2, -1, 1, 0.1f, 100);
    ExpectNear(o.MultiplyPoint(Vec3(2, 1, -0.1f)), Vec3(1, 1, -1), 1e-5f);
    ExpectNear(o.MultiplyPoint(Vec3(-2, -1, -100)), Vec3(-1, -1, 1), 1e-5f);
    // An off-centre box tests the offset terms: (400,300) is the middle of 800 by 600 and must map
    // to the origin.
    Mat4 off = Mat4::Ortho(0, 800, 0, 600, -1, 1);
    ExpectNear(off.MultiplyPoint(Vec3(400, 300, 0)), Vec3(0, 0, 0), 1e-5f);
}

// ----- colour, scalars, vectors, shapes ------------------------------------------------------

TEST(MathColor, Color32Conversions) {
    EXPECT_EQ(ToColor32(Color{1, 0, 0.5f, 1}), (Color32{255, 0, 128, 255}));  // 127.5 -> 128
    // 0.2 * 255 = 51, 0.999 * 255 = 254.7 rounds up to 255, and 0.001 * 255 = 0.26 rounds down to
    // 0.
    EXPECT_EQ(ToColor32(Color{0.2f, 0.999f, 0.001f, 0}), (Color32{51, 255, 0, 0}));
    // Out-of-range channels clamp and NaN becomes 0.
    EXPECT_EQ(ToColor32(Color{-1, 2, NAN, 1.5f}), (Color32{0, 255, 0, 255}));
    Color c = ToColor(Color32{255, 0, 51, 128});
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int v = 0; v < 256; ++v) {
        uint8_t b = static_cast<uint8_t>(v);
        ASSERT_EQ(ToColor32(ToColor(Color32{b, b, b, b})), (Color32{b, b, b, b}));
    }
    EXPECT_EQ(Lerp(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST(MathScalar, DeltaAngleWraps) {
    // The result is target minus current, wrapped: 350 - 10 = 340 becomes -20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 540), 180);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(-720, 30), 30);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, -181), 179);
    EXPECT_NEAR(Mathf::DeltaAngle(1080.5f, 0), -0.5f, 1e-4f);
    // Wrapping by adding 360 and subtracting it again would lose this tiny value to rounding.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, -1e-7f), -1e-7f);
    // The range is (-180, 180], so a half turn reads as +180 from either side.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, -180), 180);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(-180, 180), 0);
    // The result continues from the first angle and is not wrapped: 350 + 20 * 0.5 = 360.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
}

TEST(MathScalar, Basics) {
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20);
    // An empty range returns 0 instead of dividing by zero; Repeat with length 0 below does
    // likewise.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
    EXPECT_NEAR(Mathf::Repeat(-1, 360), 359, 1e-4f);
    EXPECT_EQ(Mathf::Repeat(5, 0), 0);
    // The value climbs to 2 and comes back: 3 is one past the peak, giving 1.
    EXPECT_NEAR(Mathf::PingPong(3, 2), 1, 1e-5f);
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Mathf::IsFinite(INFINITY));
}

TEST(MathVec3, Helpers) {
    // A vector this short normalizes to zero rather than to a unit vector of unreliable direction.
    EXPECT_EQ(Vec3(1e-6f, 0, 0).Normalized(), Vec3::Zero());
    EXPECT_NEAR(Angle(Vec3::Forward(), Vec3::Right()), 90, 1e-4f);
    EXPECT_EQ(Angle(Vec3::Zero(), Vec3::Right()), 0);
    EXPECT_NEAR(SignedAngle(Vec3::Forward(), Vec3::Right(), Vec3::Up()), 90, 1e-4f);
    EXPECT_NEAR(SignedAngle(Vec3::Forward(), Vec3::Left(), Vec3::Up()), -90, 1e-4f);
    EXPECT_EQ(Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
    ExpectNear(Project(Vec3(2, 3, 4), Vec3(0, 5, 0)), Vec3(0, 3, 0));
    ExpectNear(ProjectOnPlane(Vec3(2, 3, 4), Vec3::Up()), Vec3(2, 0, 4));
    EXPECT_NEAR(ClampMagnitude(Vec3(3, 4, 0), 1).Length(), 1, 1e-6f);
    ExpectNear(MoveTowards(Vec3::Zero(), Vec3(10, 0, 0), 4), Vec3(4, 0, 0));
    // The remaining distance 1 is less than the step 4, so the target itself is returned, exactly.
    EXPECT_EQ(MoveTowards(Vec3::Zero(), Vec3(1, 0, 0), 4), Vec3(1, 0, 0));
    Vec3 v(1, 2, 3);
    v[1] = 5;
    EXPECT_EQ(v, Vec3(1, 5, 3));
    EXPECT_EQ(-v + 2.0f * v, v);
}

TEST(MathShapes, RectAndBounds) {
    Rect r{10, 20, 100, 50};
    // The minimum edge is inside and the maximum edge, 10 + 100 = 110, is outside, so adjoining
    // rects do not both claim a point.
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({110, 20}));
    EXPECT_EQ(r.Center(), (Vec2{60, 45}));
    // The second value is the half size, so this box spans -1 to 1; its faces count as inside,
    // unlike the far edge of Rect.
    Bounds b{Vec3(0, 0, 0), Vec3(1, 1, 1)};
    EXPECT_TRUE(b.Contains(Vec3(1, -1, 0)));
    b.Encapsulate(Vec3(3, 0, 0));
    EXPECT_EQ(b.Min(), Vec3(-1, -1, -1));
    EXPECT_EQ(b.Max(), Vec3(3, 1, 1));
    EXPECT_EQ(b.Size(), Vec3(4, 2, 2));
    // The added box covers y from 9.5 to 10.5, so only the top rises, while x keeps its maximum of
    // 3.
    b.Encapsulate(Bounds{Vec3(0, 10, 0), Vec3(0.5f, 0.5f, 0.5f)});
    EXPECT_EQ(b.Max(), Vec3(3, 10.5f, 1));
}

}  // namespace
}  // namespace furrow
