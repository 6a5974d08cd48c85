#include "engine/physics/joint.h"

#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

HitchJoint::~HitchJoint() {
    if (rec_) {
        if (WorldImpl* w = CurrentImpl()) w->RemoveJoint(*this);
    }
}

void HitchJoint::OnEnable() {
    if (broken_) return;
    if (WorldImpl* w = CurrentImpl(); w && !rec_) w->AddJoint(*this);
}

void HitchJoint::OnDisable() {
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveJoint(*this);
}

void HitchJoint::Break() {
    if (broken_) return;
    broken_ = true;
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveJoint(*this);
    if (Engine::HasCurrent()) Engine::Current().Destroy(this);
}

bool HitchJoint::IsActive() const { return rec_ && rec_->constraint; }

Vec3 HitchJoint::WorldAnchor() const { return GetTransform().TransformPoint(anchor); }

Vec3 HitchJoint::ConnectedWorldAnchor() const {
    if (RigidBody* b = connectedBody.Get()) return b->GetTransform().TransformPoint(connectedAnchor);
    return connectedAnchor;
}

}  // namespace furrow
