/*
 * Ties a collider's life to the current physics world and answers owner and bounds queries from
 * the world's record of it, rec_, which is null while the collider is not registered.
 */
#include "engine/physics/collider.h"

#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

Collider::~Collider() {
    // Take out a collider that is still registered here, since its record holds a raw pointer to
    // it.
    if (rec_) {
        if (WorldImpl* w = CurrentImpl()) w->RemoveCollider(*this);
    }
}

void Collider::OnEnable() {
    if (WorldImpl* w = CurrentImpl(); w && !rec_) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveCollider(*this);
}

void Collider::OnFieldsChanged() {
    if (rec_) rec_->fieldsChanged = true;
}

RigidBody* Collider::AttachedRigidBody() const {
    if (!rec_) return nullptr;
    if (rec_->placed) return rec_->body ? rec_->body->raw : nullptr;
    // Not placed yet (joined since the last step): the body it will join.
    WorldImpl* w = CurrentImpl();
    BodyRec* b = w ? w->FindOwner(const_cast<Collider&>(*this)) : nullptr;
    return b ? b->raw : nullptr;
}

Bounds Collider::GetBounds() const {
    Vec3 at = GetTransform().Position();
    if (!rec_ || !rec_->placed || !rec_->shape) return {at, Vec3()};
    btVector3 lo, hi;
    if (rec_->object) {
        rec_->shape->getAabb(rec_->object->getWorldTransform(), lo, hi);
    } else if (rec_->body && rec_->body->rb) {
        const BodyRec& b = *rec_->body;
        btTransform objectPose = b.rb->getWorldTransform();
        // Bullet keeps a body's pose at its centre of mass, while local is relative to the object:
        // with com (0, 0.5, 0) and an unrotated body at y = 2, the object's origin is at y = 1.5.
        objectPose.setOrigin(objectPose * (-b.com));
        rec_->shape->getAabb(objectPose * rec_->local, lo, hi);
    } else {
        return {at, Vec3()};
    }
    return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> m) {
    std::string name = m ? m->name : std::string();
    mesh = AssetRef<Mesh>(name, std::move(m));
}

}  // namespace furrow
