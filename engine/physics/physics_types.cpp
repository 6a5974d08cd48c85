// Reflection registration of the physics components (names are what scene files use).
#include "core/reflection.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"

namespace furrow {

// A friction curve in data: {"extremumSlip": 0.4, "extremumValue": 1, ...}; missing keys keep
// their current values.
template <>
struct FieldTraits<WheelFrictionCurve> {
    static constexpr FieldKind kKind = FieldKind::Array;
    // Parses into a copy and assigns it at the end, so an error leaves the curve as it was. Given
    // {"stiffness": 2}, the other four values stay; given a valid stiffness and a misspelt key,
    // stiffness stays too.
    static std::string FromJson(const Json& j, WheelFrictionCurve& v, const LoadContext&) {
        if (!j.is_object())
            return "expected an object with extremumSlip, extremumValue, asymptoteSlip, "
                   "asymptoteValue, stiffness, got " +
                   FormatJsonForError(j);
        WheelFrictionCurve c = v;
        // The pointers lead into the copy c, not into v. A new curve member needs an entry here
        // and in Format.
        std::pair<const char*, float*> keys[] = {{"extremumSlip", &c.extremumSlip},
                                                 {"extremumValue", &c.extremumValue},
                                                 {"asymptoteSlip", &c.asymptoteSlip},
                                                 {"asymptoteValue", &c.asymptoteValue},
                                                 {"stiffness", &c.stiffness}};
        // Walks the keys found in the data rather than the known names, so a misspelt key is
        // reported instead of being ignored.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (auto& [name, target] : keys) {
                if (it.key() != name) continue;
                known = true;
                // Checked before get<float>, which cannot convert a string or an object, so the
                // error can name the key.
                if (!it.value().is_number())
                    return std::string(name) + ": expected a number, got " +
                           FormatJsonForError(it.value());
                *target = it.value().get<float>();
            }
            if (!known) return "unknown friction curve key \"" + it.key() + "\"";
        }
        v = c;
        return "";
    }
    // Lists the same five values in the order of the key table. The keys carry no quotes, so the
    // text is not JSON that FromJson could read.
    static std::string Format(const WheelFrictionCurve& c) {
        return "{extremumSlip: " + FormatFloat(c.extremumSlip) +
               ", extremumValue: " + FormatFloat(c.extremumValue) +
               ", asymptoteSlip: " + FormatFloat(c.asymptoteSlip) +
               ", asymptoteValue: " + FormatFloat(c.asymptoteValue) +
               ", stiffness: " + FormatFloat(c.stiffness) + "}";
    }
};

// Binds each name to a member pointer, for fields and for callable operations. The string and the
// C++ member are independent: a member can be renamed freely as long as its string stays, while a
// changed string no longer matches existing scene files.
void RegisterPhysicsTypes() {
    RegisterType<RigidBody>("RigidBody")
        .Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("interpolate", &RigidBody::interpolate)
        .Field("freezeRotation", &RigidBody::freezeRotation)
        .Field("centerOfMass", &RigidBody::centerOfMass)
        .Op("SetKinematic", &RigidBody::SetKinematic)
        .Op("WakeUp", &RigidBody::WakeUp)
        .Op("Sleep", &RigidBody::Sleep);

    // These three values are part of ComputeSignature, so changing one on a live collider makes
    // the next Flush rebuild and place it again.
    RegisterType<Collider>("Collider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("friction", &Collider::friction)
        .Field("bounciness", &Collider::bounciness);
    // BoxCollider and the collider types after it name Collider as their second argument and list
    // just their own fields. Numbers are not limited here; BuildShape replaces unusable sizes.
    RegisterType<BoxCollider, Collider>("BoxCollider")
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    RegisterType<SphereCollider, Collider>("SphereCollider")
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    // A direction of 0, 1 or 2 selects the x, y or z axis; BuildShape falls back to 1 for other
    // values.
    RegisterType<CapsuleCollider, Collider>("CapsuleCollider")
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    RegisterType<MeshCollider, Collider>("MeshCollider")
        .Field("mesh", &MeshCollider::mesh)
        .Field("convex", &MeshCollider::convex);
    // Has no fields of its own, because BuildShape takes the heights and size from the Terrain on
    // the same object.
    RegisterType<TerrainCollider, Collider>("TerrainCollider");

    // The two friction fields go through the FieldTraits specialisation above, so a scene may give
    // part of a curve. C++ requires that specialisation to be declared before this first use.
    RegisterType<WheelCollider>("WheelCollider")
        .Field("center", &WheelCollider::center)
        .Field("radius", &WheelCollider::radius)
        .Field("mass", &WheelCollider::mass)
        .Field("suspensionDistance", &WheelCollider::suspensionDistance)
        .Field("suspensionSpring", &WheelCollider::suspensionSpring)
        .Field("suspensionDamper", &WheelCollider::suspensionDamper)
        .Field("targetPosition", &WheelCollider::targetPosition)
        .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .Field("forwardFriction", &WheelCollider::forwardFriction)
        .Field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .Field("motorTorque", &WheelCollider::motorTorque)
        .Field("brakeTorque", &WheelCollider::brakeTorque)
        .Field("steerAngle", &WheelCollider::steerAngle);

    RegisterType<HitchJoint>("HitchJoint")
        .Field("connectedBody", &HitchJoint::connectedBody)
        .Field("anchor", &HitchJoint::anchor)
        .Field("connectedAnchor", &HitchJoint::connectedAnchor)
        .Field("yawLimit", &HitchJoint::yawLimit)
        .Field("pitchLimit", &HitchJoint::pitchLimit)
        .Field("rollLimit", &HitchJoint::rollLimit)
        .Field("enableCollision", &HitchJoint::enableCollision)
        .Field("solverIterations", &HitchJoint::solverIterations)
        .Op("Break", &HitchJoint::Break);

    // The collision shape does not read these fields directly; BuildShape takes resolution, size
    // and heights from the terrain's shared TerrainData.
    RegisterType<Terrain>("Terrain")
        .Field("heightmapResolution", &Terrain::heightmapResolution)
        .Field("size", &Terrain::size)
        .Field("heightmapPixelError", &Terrain::heightmapPixelError)
        .Field("basemapDistance", &Terrain::basemapDistance)
        .Field("detailObjectDistance", &Terrain::detailObjectDistance)
        .Field("detailObjectDensity", &Terrain::detailObjectDensity)
        .Field("treeDistance", &Terrain::treeDistance)
        .Field("treeBillboardDistance", &Terrain::treeBillboardDistance);
}

}  // namespace furrow
