// Internal to the GL renderer: the six planes of a view-projection, for culling bounds and spheres.
#pragma once
#include <cmath>

#include "core/math.h"

namespace furrow {

// Turns a view-projection matrix into six normalised planes whose positive side is inside, then
// tests boxes and spheres against them. Both tests reject only a volume wholly behind one plane,
// so something outside near a corner can still pass.
struct Plane {
    Vec3 n;
    float d;
};
struct Frustum {
    Plane planes[6];
    bool Visible(const Bounds& b) const {
        for (const Plane& p : planes) {
            // The box's reach along the normal: extents (1, 2, 3) and normal (0.6, 0.8, 0) give
            // 0.6 + 1.6 = 2.2.
            float r = std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y +
                      std::fabs(p.n.z) * b.extents.z;
            if (Dot(p.n, b.center) + p.d + r < 0) return false;
        }
        return true;
    }
    bool Visible(Vec3 c, float radius) const {
        for (const Plane& p : planes)
            if (Dot(p.n, c) + p.d + radius < 0) return false;
        return true;
    }
};

inline Frustum FrustumOf(const Mat4& vp) {
    Frustum f;
    Vec4 r0 = vp.GetRow(0), r1 = vp.GetRow(1), r2 = vp.GetRow(2), r3 = vp.GetRow(3);
    // From −w ≤ x, y, z ≤ w in clip space: left, right, bottom, top, near, far.
    Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vec3 n{raw[i].x, raw[i].y, raw[i].z};
        float len = n.Length();
        // A degenerate row would otherwise divide by zero.
        if (len < 1e-12f) len = 1;
        f.planes[i] = {n / len, raw[i].w / len};
    }
    return f;
}

}  // namespace furrow
