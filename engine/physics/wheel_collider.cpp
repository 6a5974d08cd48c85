/*
 * Simulates the suspended wheels of vehicles on top of a Bullet rigid body. Each substep,
 * SolveWheels hands every body in the world that has wheels to SolveBodyWheels, which casts each
 * wheel to the ground, then runs a few passes of suspension, brake and tyre impulses against a
 * local copy of the body's velocity and writes the change back. Script-facing fields are read
 * through Sanitise, so the solver works on finite, in-range numbers. The results land in the
 * WheelCollider's private state, which GetWorldPose and GetGroundHit read until the next solve.
 */
#include "engine/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

namespace {
constexpr float kSlipSpeedFloor = 0.5f;  // m/s: slip denominators never go below this
constexpr float kLockSpeed = 0.3f;       // m/s: a braked wheel slower than this locks
constexpr float kRollingResistance = 0.015f;
// Passes of the tyre and suspension solve per substep: four already settle a tractor's wheels
// (stopping distances, turning and parking tests hold), and each pass costs every substep.
constexpr int kIterations = 4;
constexpr float kAnchorBias = 0.1f;  // fraction of the parking anchor error removed per substep
// The once-a-step cast reaches this much further than the wheel, plus the body's travel in a
// step, so ground the wheel meets in a later substep is already known.
constexpr float kCastMargin = 0.1f;

// Sanitised copy of a wheel's numbers (bad values are data errors, logged once per change).
struct WheelParams {
    float radius, mass, susp, spring, damper, target, app, damping, motor, brake, steer;
    WheelFrictionCurve fwd, side;
};

// Friction coefficient that caps the tyre's impulse, as opposed to the curve itself. With the
// default forward curve a slip of 0.2 gives 1 here, where Evaluate gives 0.5: below the extremum
// the solver's slope term shapes the force, so the cap must not reduce it a second time.
float CurveLimit(const WheelFrictionCurve& c, float slip) {
    // Grip up to the extremum is static (the constraint holds); beyond, the sliding value.
    float s = std::fabs(slip);
    if (s <= c.extremumSlip) return c.extremumValue * c.stiffness;
    return c.Evaluate(s);
}

// Coefficient gained per unit of slip on the rising part of the curve, 1 / 0.4 = 2.5 for the
// forward defaults. The solver turns it into the tyre's damping.
float CurveSlope(const WheelFrictionCurve& c) {
    return c.extremumSlip > 0 ? c.stiffness * c.extremumValue / c.extremumSlip : 0.f;
}

// Returns a repaired copy and leaves the component's own curve alone. bad is set but never cleared
// here, so one flag can collect the faults of several curves.
WheelFrictionCurve SaneCurve(WheelFrictionCurve c, bool& bad) {
    auto fix = [&](float& v, float fallback) {
        if (!std::isfinite(v) || v < 0) {
            v = fallback;
            bad = true;
        }
    };
    fix(c.extremumSlip, 0.4f);
    fix(c.extremumValue, 1);
    fix(c.asymptoteSlip, 0.8f);
    fix(c.asymptoteValue, 0.5f);
    fix(c.stiffness, 1);
    // CurveSlope divides by this slip, so the floor keeps the slope finite.
    if (c.extremumSlip < 1e-4f) {
        c.extremumSlip = 1e-4f;
        bad = true;
    }
    // Slips out of order are merged without counting as bad. Evaluate then steps straight from the
    // rise to the asymptote and never divides by a zero width.
    if (c.asymptoteSlip < c.extremumSlip) c.asymptoteSlip = c.extremumSlip;
    return c;
}

// Each bit of the mask is an index into names below, so a new field needs the same position in
// both and a wider loop. badMask carries the previous result between calls: the warning appears
// when the set of bad fields changes, and not every substep.
WheelParams Sanitise(WheelCollider& w, uint32_t& badMask) {
    uint32_t bad = 0;
    // Zero is refused as well as negatives, because the solver divides by the radius and by the
    // inertia built from radius and mass.
    auto pos = [&](float v, float fallback, int bit) {
        if (std::isfinite(v) && v > 0) return v;
        bad |= 1u << bit;
        return fallback;
    };
    auto nonneg = [&](float v, float fallback, int bit) {
        if (std::isfinite(v) && v >= 0) return v;
        bad |= 1u << bit;
        return fallback;
    };
    auto finite = [&](float v, int bit) {
        if (std::isfinite(v)) return v;
        bad |= 1u << bit;
        return 0.f;
    };
    WheelParams p;
    p.radius = pos(w.radius, 0.5f, 0);
    p.mass = pos(w.mass, 20, 1);
    p.susp = nonneg(w.suspensionDistance, 0.3f, 2);
    p.spring = nonneg(w.suspensionSpring, 35000, 3);
    p.damper = nonneg(w.suspensionDamper, 4500, 4);
    // A finite value outside 0 to 1 is clamped silently; only NaN or infinity marks the field bad.
    p.target = std::isfinite(w.targetPosition) ? std::clamp(w.targetPosition, 0.f, 1.f)
                                               : (bad |= 1u << 5, 0.5f);
    p.app = finite(w.forceAppPointDistance, 6);
    p.damping = nonneg(w.wheelDampingRate, 0.25f, 7);
    p.motor = finite(w.motorTorque, 8);
    p.brake = nonneg(w.brakeTorque, 0, 9);
    p.steer = std::isfinite(w.steerAngle) ? std::clamp(w.steerAngle, -89.f, 89.f)
                                          : (bad |= 1u << 10, 0.f);
    bool badCurve = false;
    p.fwd = SaneCurve(w.forwardFriction, badCurve);
    p.side = SaneCurve(w.sidewaysFriction, badCurve);
    if (badCurve) bad |= 1u << 11;
    // Bad radius and brakeTorque set bits 0 and 9, mask 513, and log "radius, brakeTorque" once.
    // Storing the mask even when it is 0 means a wheel that was mended and breaks again is
    // reported again.
    if (bad && bad != badMask) {
        static const char* names[] = {"radius",
                                      "mass",
                                      "suspensionDistance",
                                      "suspensionSpring",
                                      "suspensionDamper",
                                      "targetPosition",
                                      "forceAppPointDistance",
                                      "wheelDampingRate",
                                      "motorTorque",
                                      "brakeTorque",
                                      "steerAngle",
                                      "friction curve"};
        std::string list;
        for (int i = 0; i < 12; ++i) {
            if (bad & (1u << i)) list += std::string(list.empty() ? "" : ", ") + names[i];
        }
        Log::Warning("WheelCollider on \"" + w.Object().Path() + "\": bad " + list +
                     "; using safe values.");
    }
    badMask = bad;
    return p;
}
}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float v;
    if (extremumSlip <= 0) {
        v = asymptoteValue;
    } else if (s <= extremumSlip) {
        v = extremumValue * s / extremumSlip;
    } else if (s < asymptoteSlip) {
        // Smoothstep between the two values, flat at both ends so the curve has no kink at the
        // asymptote. With the forward defaults a slip of 0.6 gives t = 0.5 and a coefficient of
        // 0.75.
        float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        t = t * t * (3 - 2 * t);
        v = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        v = asymptoteValue;
    }
    return v * stiffness;
}

// The solver reaches this object through its record, so a wheel that is still registered must
// leave before it dies. With no current world there is nothing to leave.
WheelCollider::~WheelCollider() {
    if (rec_) {
        if (WorldImpl* w = CurrentImpl()) w->RemoveWheel(*this);
    }
}

void WheelCollider::OnEnable() {
    if (WorldImpl* w = CurrentImpl(); w && !rec_) w->AddWheel(*this);
}

void WheelCollider::OnDisable() {
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveWheel(*this);
}

// The mount comes from the wheel's own object, but the axes come from the body, so rotating the
// wheel's object does not tilt the suspension. Without a body record the wheel's own transform
// serves for both.
void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = GetTransform();
    Vec3 mount = t.TransformPoint(IsFinite(center) ? center : Vec3());
    const Transform* bodyT = &t;
    if (rec_ && rec_->body) bodyT = &rec_->body->raw->Object().GetTransform();
    Quat bodyRot = bodyT->Rotation();
    // A wheel in the air, or one not simulated, hangs at full extension.
    float len = (rec_ && grounded_) ? suspensionLength_ : std::max(0.f, suspensionDistance);
    if (!std::isfinite(len)) len = 0;
    position = mount - (bodyRot * Vec3::Up()) * len;
    float steer = std::isfinite(steerAngle) ? steerAngle : 0.f;
    // Products apply from right to left: spin about the axle first, then steer about the up axis,
    // then the body's rotation. Another order would make the axle wobble as the wheel turns.
    rotation = bodyRot * Quat::Euler(0, steer, 0) * Quat::Euler(spinAngle_, 0, 0);
}

// Leaves hit untouched on failure. The grounded test matters because hit_ keeps its old point and
// normal while the wheel is airborne; only its collider is cleared.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

namespace physics_detail {

WorldImpl::RayResult WorldImpl::WheelContact(WheelRec& w, const btRigidBody& own,
                                             const btVector3& mount, const btVector3& up,
                                             float reach) {
    RayResult hit = CastTerrains(mount, -up, reach, kAllLayers);
    // Anything else under the wheel (boxes, meshes, bodies) comes from the broad phase. On open
    // ground one cast a step, as long as the wheel can travel in it, finds it clear and the
    // later substeps skip it; near other colliders every substep casts.
    if (w.clearStep == stepCount) return hit;
    // The first substep to get here in a step sends one long probe. Its hit only says that
    // something is near: its fraction belongs to a longer ray, so the contact itself comes from
    // the cast over reach below. The added travel is capped at 10 m and dropped when the velocity
    // is not finite.
    if (w.probeStep != stepCount) {
        w.probeStep = stepCount;
        float travel = own.getLinearVelocity().length() * substep * 4;
        float length = reach + kCastMargin + (std::isfinite(travel) ? std::min(travel, 10.f) : 0.f);
        if (!CastRay(mount, mount - up * length, kAllLayers, false, &own, true).hit) {
            w.clearStep = stepCount;
            return hit;
        }
    }
    RayResult other = CastRay(mount, mount - up * reach, kAllLayers, false, &own, true);
    // Both rays have the same start and length, so their fractions compare directly; on a tie the
    // terrain wins.
    return other.hit && (!hit.hit || other.fraction < hit.fraction) ? other : hit;
}

// h is the substep in seconds and must be above zero, since impulses are divided by it to get
// forces. Bodies are solved one after another, and a vehicle standing on another body pushes it at
// once, so later solves see that push.
void WorldImpl::SolveWheels(float h) {
    for (auto& b : bodies) {
        if (b->inWorld && !b->wheels.empty()) SolveBodyWheels(*b, h);
    }
}

// The order matters: wake or leave, predict the velocity, set up contacts, iterate, write back,
// publish. A kinematic body goes through the casts and the publishing but takes no impulses.
void WorldImpl::SolveBodyWheels(BodyRec& b, float h) {
    btRigidBody& rb = *b.rb;
    const bool dynamic = !b.kinematic;
    // Inputs that changed wake a sleeping vehicle; otherwise a sleeping one stays as it is.
    bool wake = false;
    // Motor torque other than zero keeps the vehicle awake, while a brake or steer value that is
    // merely held lets it sleep.
    for (WheelRec* w : b.wheels) {
        WheelCollider& wc = *w->raw;
        if (wc.motorTorque != w->lastMotor || wc.brakeTorque != w->lastBrake ||
            wc.steerAngle != w->lastSteer || wc.motorTorque != 0)
            wake = true;
        w->lastMotor = wc.motorTorque;
        w->lastBrake = wc.brakeTorque;
        w->lastSteer = wc.steerAngle;
    }
    if (dynamic && wake) rb.activate(true);
    // Leaving here keeps the grounded state, spin and hit of the last awake substep.
    if (dynamic && !rb.isActive()) return;

    const btTransform com = rb.getWorldTransform();
    btTransform objectPose = com;
    // Bullet's transform sits at the centre of mass. Stepping back by the centre's local offset
    // gives the object's origin, in which the mounts are expressed.
    objectPose.setOrigin(com * (-b.com));
    const btVector3 up = com.getBasis().getColumn(1);
    const btVector3 bodyFwd = com.getBasis().getColumn(2);
    const btVector3 comPos = com.getOrigin();
    const float invMass = dynamic ? rb.getInvMass() : 0.f;
    const btMatrix3x3 invI = rb.getInvInertiaTensorWorld();
    const btVector3 lf = rb.getLinearFactor();
    const btVector3 af = rb.getAngularFactor();
    // Solve against the velocity this substep will integrate: gravity and applied forces in.
    btVector3 v = rb.getLinearVelocity();
    btVector3 wv = rb.getAngularVelocity();
    if (dynamic) {
        v += rb.getTotalForce() * invMass * h * lf;
        wv += (invI * rb.getTotalTorque()) * h * af;
    }
    // The prediction above is part of this baseline, so the difference written back at the end
    // holds wheel impulses only and Bullet can still integrate the forces once.
    const btVector3 v0 = v, w0 = wv;
    // Velocity gained along d at offset r per unit of impulse along d, the inverse of the
    // effective mass. A push through the centre of a free 1000 kg body gives 0.001; off centre the
    // rotation adds to it. Zero means the body cannot be moved.
    auto bodyK = [&](const btVector3& r, const btVector3& d) {
        if (!dynamic) return 0.f;
        btVector3 rd = r.cross(d);
        return invMass * d.dot(lf * d) + rd.dot((invI * rd) * af);
    };
    auto groundK = [](btRigidBody* g, const btVector3& r, const btVector3& d) {
        if (!g) return 0.f;
        btVector3 rd = r.cross(d);
        return g->getInvMass() + rd.dot(g->getInvInertiaTensorWorld() * rd);
    };
    auto groundVel = [](const WheelRec& w) {
        return w.ground ? w.ground->getVelocityInLocalPoint(w.rGround) : btVector3(0, 0, 0);
    };
    // Equal and opposite impulses. The vehicle's share goes into the local v and wv, the ground's
    // directly into its Bullet body, so both are current for the next wheel.
    auto applyImpulse = [&](WheelRec& w, const btVector3& impulse) {
        if (dynamic) {
            v += impulse * invMass * lf;
            wv += (invI * w.r.cross(impulse)) * af;
        }
        if (w.ground) {
            w.ground->applyImpulse(-impulse, w.rGround);
        }
    };

    // Cast and set up every wheel.
    std::array<WheelParams, 16> paramsStore{};
    std::vector<WheelParams> paramsHeap;
    WheelParams* params = paramsStore.data();
    // Up to 16 wheels need no heap allocation. Entry i belongs to b.wheels[i] in each of the loops
    // below.
    if (b.wheels.size() > paramsStore.size()) {
        paramsHeap.resize(b.wheels.size());
        params = paramsHeap.data();
    }
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        WheelRec& w = *b.wheels[i];
        WheelCollider& wc = *w.raw;
        WheelParams& p = params[i];
        p = Sanitise(wc, w.badMask);
        // Spin inertia of a solid disc: 20 kg at 0.5 m gives 2.5 kg·m². The floor protects the
        // divisions by iw.
        w.iw = std::max(0.5f * p.mass * p.radius * p.radius, 1e-3f);
        // Mount in the body object's frame (both transforms hold the pose from before this step).
        Vec3 mountWorld =
            wc.GetTransform().TransformPoint(IsFinite(wc.center) ? wc.center : Vec3());
        const Transform& bodyT = b.raw->Object().GetTransform();
        // Only rotation and position are undone, not scale, so the offset stays in metres and can
        // be placed on the body's current substep pose.
        Vec3 mountLocal = bodyT.Rotation().Inverse() * (mountWorld - bodyT.Position());
        w.mount = objectPose * ToBt(mountLocal);
        w.up = up;
        RayResult hit = WheelContact(w, rb, w.mount, up, p.susp + p.radius);
        w.grounded = hit.hit;
        // The accumulated impulses start from zero in each substep; nothing carries over from the
        // last one.
        w.accN = w.accL = w.accS = w.accBrake = 0;
        w.ground = nullptr;
        // Dropping the anchor here makes a wheel that lands and locks again hold its new spot and
        // not the old one.
        if (!hit.hit) {
            w.suspLen = p.susp;
            w.locked = false;
            w.hasAnchor = false;
            continue;
        }
        // With 0.3 m of travel and a 0.5 m radius the ray is 0.8 m long. A hit at fraction 0.75 is
        // 0.6 m down, so the length is 0.1 and the compression 0.2. Hits closer than the radius
        // count as fully compressed.
        w.suspLen = std::max(0.f, hit.fraction * (p.susp + p.radius) - p.radius);
        w.compression = p.susp - w.suspLen;
        w.point = hit.point;
        w.normal = hit.normal;
        btQuaternion steer(up, p.steer * kDeg2Rad);
        btVector3 wheelFwd = quatRotate(steer, bodyFwd);
        btVector3 fwd = wheelFwd - w.normal * w.normal.dot(wheelFwd);
        // A heading that runs along the ground normal has no direction in the contact plane and
        // could not be normalised, so the wheel counts as airborne.
        if (fwd.length2() < 1e-8f) {
            w.grounded = false;
            continue;
        }
        w.fwd = fwd.normalized();
        w.side = w.normal.cross(w.fwd).normalized();
        // Vehicle-side impulses act at this raised point, which changes their lever about the
        // centre of mass; the ground is still pushed at the contact.
        btVector3 ap = w.point + w.normal * p.app;
        w.r = ap - comPos;
        if (hit.collider && hit.collider->body && hit.collider->body->rb)
            w.ground = hit.collider->body->rb.get();
        if (w.ground) w.rGround = w.point - w.ground->getCenterOfMassPosition();
        // Static or kinematic ground still contributes its velocity to the contact, but no
        // mobility, so it acts as infinitely heavy.
        btRigidBody* dynGround =
            (w.ground && !w.ground->isStaticOrKinematicObject()) ? w.ground : nullptr;
        w.invMassN = bodyK(w.r, up) + groundK(dynGround, w.rGround, up);
        w.invMassL = bodyK(w.r, w.fwd) + groundK(dynGround, w.rGround, w.fwd);
        w.invMassS = bodyK(w.r, w.side) + groundK(dynGround, w.rGround, w.side);
        wc.hit_.collider = hit.collider ? hit.collider->collider : Ref<Collider>();

        btVector3 rel = v + wv.cross(w.r) - groundVel(w);
        float vl = rel.dot(w.fwd);
        float omega = wc.angularVelocity_;
        // Locking needs the brake on, no motor torque, and both the contact and the rim slower
        // than kLockSpeed. Ground with a rigid body is excluded because the anchor is a fixed
        // world point and would not follow it.
        bool wantLock = p.brake > 0 && p.motor == 0 && std::fabs(vl) < kLockSpeed &&
                        std::fabs(omega * p.radius) < kLockSpeed && !w.ground;
        // The anchor is taken once and kept while the lock lasts; refreshing it each substep would
        // let the vehicle creep.
        if (wantLock && !w.hasAnchor) {
            w.anchor = w.point;
            w.hasAnchor = true;
        }
        w.locked = wantLock;
        if (!wantLock) w.hasAnchor = false;
        if (w.locked) wc.angularVelocity_ = 0;
        // The slip the tyre enters the substep with decides whether it grips or slides (taken
        // before this substep's motor torque, which the constraint is there to pass on).
        float denom = std::max(std::fabs(vl), kSlipSpeedFloor);
        // These limits hold for all passes of the substep. At 10 m/s forward and 2 m/s sideways
        // the slip angle is atan(0.2), about 0.197 rad, just under the default sideways extremum
        // of 0.2, so the tyre still has full grip.
        w.limitL = CurveLimit(p.fwd, (wc.angularVelocity_ * p.radius - vl) / denom);
        w.limitS = CurveLimit(p.side, std::atan(rel.dot(w.side) / denom));
        if (!w.locked) wc.angularVelocity_ += p.motor * h / w.iw;
    }

    if (dynamic) {
        // Wheels are solved in turn, each seeing the impulses of those before it through v and wv;
        // repeating the round lets them agree on how the load is shared.
        for (int it = 0; it < kIterations; ++it) {
            for (size_t i = 0; i < b.wheels.size(); ++i) {
                WheelRec& w = *b.wheels[i];
                if (!w.grounded) continue;
                WheelCollider& wc = *w.raw;
                const WheelParams& p = params[i];
                const float limL = w.limitL, limS = w.limitS;

                // Suspension: implicit spring-damper along the suspension axis, push only.
                float k = p.spring, c = p.damper;
                // The spring and damper become a softened velocity constraint, which stays stable
                // for stiff springs. For h = 0.01 and the default spring and damper, soft is 3.5 +
                // 45 = 48.5. If both are zero the wheel carries no load and so has no grip.
                float soft = h * h * k + h * c;
                if (soft > 1e-9f && w.invMassN > 0) {
                    float gamma = 1.0f / soft;
                    // Deflection from the rest position: with 0.3 m of travel and target 0.5 the
                    // rest compression is 0.15, so a compression of 0.2 gives 0.05.
                    float C = w.compression - p.target * p.susp;
                    float bias = h * k * C * gamma;
                    float vn = (v + wv.cross(w.r) - groundVel(w)).dot(up);
                    float lambda = (bias - vn - gamma * w.accN) / (w.invMassN + gamma);
                    // The running total is clamped, not the increment, so a later pass may take
                    // back part of an earlier push while the sum never pulls the body down.
                    float acc = std::max(0.f, w.accN + lambda);
                    lambda = acc - w.accN;
                    w.accN = acc;
                    applyImpulse(w, up * lambda);
                }
                const float load = w.accN;  // impulse this substep
                const float loadForce = load / h;

                // Brake and rolling resistance act on the spin.
                if (!w.locked) {
                    float limitB = p.brake * h + kRollingResistance * load * p.radius;
                    // The angular impulse that would stop the spin outright, cut to what brake and
                    // rolling resistance allow over the whole substep. A 500 N·m brake at h = 0.01
                    // allows 5 N·m·s, or 2 rad/s on a wheel of 2.5 kg·m².
                    float lambdaB = -wc.angularVelocity_ * w.iw;
                    float acc = std::clamp(w.accBrake + lambdaB, -limitB, limitB);
                    lambdaB = acc - w.accBrake;
                    w.accBrake = acc;
                    wc.angularVelocity_ += lambdaB / w.iw;
                    float damp = std::min(1.f, p.damping * h / w.iw);
                    wc.angularVelocity_ -= wc.angularVelocity_ * damp / kIterations;
                }

                // Measured again because the suspension impulse has just changed the velocity.
                btVector3 rel = v + wv.cross(w.r) - groundVel(w);
                float vl = rel.dot(w.fwd);
                float vs = rel.dot(w.side);
                float denom = std::max(std::fabs(vl), kSlipSpeedFloor);
                float maxL = limL * load, maxS = limS * load;
                float lambdaL, lambdaS;
                if (w.locked) {
                    // Parked: hold the contact where it was, within the grip and the brake.
                    maxL = std::min(maxL, p.brake * h / p.radius);
                    // Besides stopping the motion, a parked wheel asks for a small velocity back
                    // to its anchor: 2 cm of drift is corrected by 2 mm per substep.
                    btVector3 err = w.point - w.anchor;
                    float biasL = kAnchorBias / h * err.dot(w.fwd);
                    float biasS = kAnchorBias / h * err.dot(w.side);
                    lambdaL = w.invMassL > 0 ? -(vl + biasL) / w.invMassL : 0.f;
                    lambdaS = w.invMassS > 0 ? -(vs + biasS) / w.invMassS : 0.f;
                } else {
                    // Tyre as a damper on slip: F = slope × load × slip, solved implicitly.
                    float kL = w.invMassL + p.radius * p.radius / w.iw;
                    // Slip is slip speed over denom, so the force per m/s is slope × load / denom:
                    // 2.5 × 5000 N / 10 m/s = 1250 N·s/m. Without load gamma becomes huge and the
                    // impulse all but vanishes.
                    float cL = CurveSlope(p.fwd) * loadForce / denom;
                    float gammaL = cL > 1e-9f ? 1.0f / (h * cL) : 1e9f;
                    // Negative when the rim outruns the ground, which yields a forward impulse.
                    // The wheel's inertia counts in kL but not sideways, since only the forward
                    // impulse changes the spin.
                    float cdotL = vl - wc.angularVelocity_ * p.radius;
                    lambdaL = -(cdotL + gammaL * w.accL) / (kL + gammaL);
                    float cS = CurveSlope(p.side) * loadForce / denom;
                    float gammaS = cS > 1e-9f ? 1.0f / (h * cS) : 1e9f;
                    lambdaS = -(vs + gammaS * w.accS) / (w.invMassS + gammaS);
                }
                float newL = w.accL + lambdaL, newS = w.accS + lambdaS;
                // Friction ellipse: the two directions share the grip.
                float eL = maxL > 1e-9f ? newL / maxL : (newL != 0 ? 1e9f : 0.f);
                float eS = maxS > 1e-9f ? newS / maxS : (newS != 0 ? 1e9f : 0.f);
                // Shares of 1.2 and 0.9 give e = 1.5 and shrink to 0.8 and 0.6. A direction with
                // no grip gets a huge share when it asks for any impulse, which forces the branch
                // that zeroes it.
                float e = std::sqrt(eL * eL + eS * eS);
                if (e > 1) {
                    newL = maxL > 1e-9f ? newL / e : 0.f;
                    newS = maxS > 1e-9f ? newS / e : 0.f;
                }
                lambdaL = newL - w.accL;
                lambdaS = newS - w.accS;
                w.accL = newL;
                w.accS = newS;
                applyImpulse(w, w.fwd * lambdaL + w.side * lambdaS);
                // The reaction of the ground on the rim: driving the vehicle forward slows the
                // wheel, which is how motor torque reaches the road.
                if (!w.locked) wc.angularVelocity_ -= lambdaL * p.radius / w.iw;
            }
        }
        rb.setLinearVelocity(rb.getLinearVelocity() + (v - v0));
        rb.setAngularVelocity(rb.getAngularVelocity() + (wv - w0));
    }

    // Results for scripts and the visual wheel.
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        WheelRec& w = *b.wheels[i];
        WheelCollider& wc = *w.raw;
        const WheelParams& p = params[i];
        wc.grounded_ = w.grounded;
        wc.suspensionLength_ = w.suspLen;
        // The setup loop left airborne wheels before adding motor torque, so it is added here.
        // Brake and damping are limited so that they stop the spin but never reverse it.
        if (!w.grounded) {
            wc.angularVelocity_ += p.motor * h / w.iw;
            float brake = p.brake * h / w.iw;
            wc.angularVelocity_ =
                std::fabs(wc.angularVelocity_) <= brake
                    ? 0.f
                    : wc.angularVelocity_ - std::copysign(brake, wc.angularVelocity_);
            wc.angularVelocity_ -= wc.angularVelocity_ * std::min(1.f, p.damping * h / w.iw);
            wc.hit_.collider = {};
        } else {
            btVector3 rel = v + wv.cross(w.r) - groundVel(w);
            float vl = rel.dot(w.fwd), vs = rel.dot(w.side);
            // No tyre impulses were solved for a kinematic body, so its wheels simply roll with
            // the ground: 5 m/s on a 0.5 m wheel is 10 rad/s.
            if (!dynamic) wc.angularVelocity_ = vl / p.radius;
            float denom = std::max(std::fabs(vl), kSlipSpeedFloor);
            wc.hit_.point = FromBt(w.point);
            wc.hit_.normal = FromBt(w.normal);
            wc.hit_.forwardDir = FromBt(w.fwd);
            wc.hit_.sidewaysDir = FromBt(w.side);
            // Impulse over time gives newtons. Slip is taken from the solved velocities, so it can
            // differ from the slip that chose the limits.
            wc.hit_.force = w.accN / h;
            wc.hit_.forwardSlip = (wc.angularVelocity_ * p.radius - vl) / denom;
            wc.hit_.sidewaysSlip = std::atan(vs / denom);
        }
        // Wrapped to stay precise over long drives; fmod keeps the sign, so reversing gives angles
        // down to -360.
        wc.spinAngle_ = std::fmod(wc.spinAngle_ + wc.angularVelocity_ * h * kRad2Deg, 360.f);
    }
}

}  // namespace physics_detail
}  // namespace furrow
