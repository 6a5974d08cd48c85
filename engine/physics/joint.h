// HitchJoint: couples the RigidBody on this object to connectedBody (or to the world when none)
// at a point, with limited rotation: a 6-dof joint with its linear axes locked, rotation about
// local y (yaw) within ±yawLimit, about x (pitch) within ±pitchLimit and about z (roll) within
// ±rollLimit, in degrees, measured from the relative orientation at the moment the joint is
// first built. The two anchors (each in its own body's object space) are pulled together, so a
// joint made with the anchors apart draws the bodies into place.
//
// The joint is rebuilt whenever either body re-joins the world; Break() (or destroying the
// component) removes it for good.
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class RigidBody;

namespace physics_detail {
struct JointRec;
struct WorldImpl;
}  // namespace physics_detail

class HitchJoint : public Script {
public:
    Ref<RigidBody> connectedBody;
    Vec3 anchor;
    Vec3 connectedAnchor;
    float yawLimit = 80;
    float pitchLimit = 10;
    float rollLimit = 10;
    bool enableCollision = false;
    // Solver passes over the joint each substep; the world's own count (10) already holds a
    // tractor and trailer within a millimetre, and each pass beyond it costs every substep.
    int32_t solverIterations = 10;

    ~HitchJoint() override;

    void Break();
    bool IsBroken() const { return broken_; }
    // True while the constraint is in the world.
    bool IsActive() const;
    // The anchors in world space (on this body and on the connected one).
    Vec3 WorldAnchor() const;
    Vec3 ConnectedWorldAnchor() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::WorldImpl;
    physics_detail::JointRec* rec_ = nullptr;
    bool broken_ = false;
    bool hasRelative_ = false;
    Quat relative_;  // connected body's rotation in this body's frame at first build
};

}  // namespace furrow
