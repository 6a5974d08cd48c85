/*
 * Builds a small driving scene straight on Bullet: flat ground, rows of boxes, a ring of trigger
 * gates and a vehicle with a hitched trailer. The Impl constructor makes the whole scene, and Step
 * then drives, simulates and measures it. Wheels work in one of two ways, picked by the options:
 * PreTick casts rays and applies spring impulses itself, or btRaycastVehicle actions do the work
 * and Step feeds them engine force. The world holds raw pointers to objects that Impl owns, so the
 * destructor unhooks them before they are freed.
 */
#include "engine/physics/physics_reference.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

namespace {
// Bullet's default vehicle ray caster takes only rigid bodies for ground and does not skip its own
// chassis; this one takes any solid object (static ground stands on Bullet's fixed body), as the
// engine's wheels do, and skips the chassis and trigger volumes.
struct WheelRaycaster : btVehicleRaycaster {
    btDynamicsWorld& world;
    const btCollisionObject* chassis;
    WheelRaycaster(btDynamicsWorld& w, const btCollisionObject* c) : world(w), chassis(c) {}

    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* skip;
        Closest(const btVector3& from, const btVector3& to, const btCollisionObject* s)
            : ClosestRayResultCallback(from, to), skip(s) {}
        // The gates accept the default ray group, so the filter masks alone would let a wheel
        // stand on one; the contact response test is what keeps them out.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return co != skip && co->hasContactResponse() &&
                   ClosestRayResultCallback::needsCollision(proxy);
        }
    };

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        Closest cb(from, to, chassis);
        world.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        auto* body = btRigidBody::upcast(const_cast<btCollisionObject*>(cb.m_collisionObject));
        // A null return means that the wheel touches nothing. The ground and boxes are plain
        // collision objects, for which upcast gives null, so they answer with the fixed body
        // instead.
        return body ? body : &btTypedConstraint::getFixedBody();
    }
};
}  // namespace

// Member order matters, since destruction runs backwards: cars go before their raycasters, the
// hitch before its bodies, bodies and objects before their shapes, and the world before the
// solver, broadphase and dispatcher it uses.
struct BareBulletLevel::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // The height field shape reads this memory in place and makes no copy, so the vector must not
    // be resized while the shape lives.
    std::vector<float> heights;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btGeneric6DofSpring2Constraint> hitch;
    // Both pointers are borrowed from bodies; they stay valid when that vector grows because it
    // holds the bodies by unique_ptr.
    btRigidBody* vehicle = nullptr;
    btRigidBody* trailer = nullptr;
    int contacts = 0;
    bool raycastVehicles = false;
    float cruiseSpeed = 0;
    btVector3 lastPosition{0, 0, 0};
    float travelled = 0;
    std::vector<std::unique_ptr<WheelRaycaster>> raycasters;
    std::vector<std::unique_ptr<btRaycastVehicle>> cars;

    struct Wheel {
        btRigidBody* body;
        btVector3 mount;  // body frame
    };
    std::vector<Wheel> wheels;

    // The compound lifts the chassis box off the body's origin, which stays the centre of mass.
    // For the vehicle, a box centred 0.6 up with half height 0.3 has its underside 0.3 above the
    // origin, level with the wheel mounts.
    btRigidBody* AddBody(float mass, btVector3 pos, btVector3 chassisOffset, btVector3 half) {
        auto box = std::make_unique<btBoxShape>(half);
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), chassisOffset), box.get());
        btVector3 inertia;
        compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        // There is no motion state to supply a pose, so it is set here, before addRigidBody works
        // out the broadphase bounds from it.
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        // A body that came to rest would otherwise fall asleep, and the impulses from PreTick do
        // not wake it.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(box));
        shapes.push_back(std::move(compound));
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    // Runs before every substep, so forces are turned into impulses with the substep's length h.
    static void PreTick(btDynamicsWorld* w, btScalar h) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        if (self->raycastVehicles) return;  // the vehicles are actions of the world
        for (Wheel& wheel : self->wheels) {
            btTransform t = wheel.body->getWorldTransform();
            btVector3 up = t.getBasis().getColumn(1);
            btVector3 from = t * wheel.mount;
            btVector3 to = from - up * 0.7f;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            self->world.rayTest(from, to, cb);
            if (!cb.hasHit()) continue;
            // The hit distance less the 0.4 wheel radius is the spring's extension, out of 0.3 of
            // travel. A hit at 0.5 m gives 0.3 - 0.1 = 0.2 of compression, which is 0.05 past rest
            // and so 2500 N before damping.
            float compression = 0.3f - (cb.m_closestHitFraction * 0.7f - 0.4f);
            btVector3 r = cb.m_hitPointWorld - wheel.body->getCenterOfMassPosition();
            float vn = wheel.body->getVelocityInLocalPoint(r).dot(up);
            // A positive vn means the body is moving up off the ground, which lowers the force.
            // The floor of zero keeps the spring from pulling the body down.
            float force = std::max(0.f, 50000 * (compression - 0.15f) - 5000 * vn);
            wheel.body->applyImpulse(up * force * h, r);
        }
        // Drive the circle: push forward and yaw.
        btTransform t = self->vehicle->getWorldTransform();
        self->vehicle->applyCentralImpulse(t.getBasis().getColumn(2) * 1500 * h);
        self->vehicle->applyTorqueImpulse(t.getBasis().getColumn(1) * 1500 * h);
    }

    explicit Impl(const Options& o) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // The final true asks for the call before each substep, not after. PreTick gets this back
        // as the world's user info, so the Impl must stay at one address.
        world.setInternalTickCallback(&PreTick, this, true);
        // Configured as the engine's world is: static objects rest and keep their bounds.
        world.setForceUpdateAllAabbs(false);
        auto makeStatic = [](btCollisionObject& o) {
            o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            // With forced bounds updates off, Bullet refreshes only active objects, so the
            // sleeping state is what spares these the work.
            o.setActivationState(ISLAND_SLEEPING);
        };
        int res = o.terrainResolution;
        heights.assign(static_cast<size_t>(res) * res, 0.f);
        auto field = std::make_unique<btHeightfieldTerrainShape>(res, res, heights.data(), 0.f, 1.f,
                                                                 1, false);
        // A row of res samples spans res - 1 cells, so the resolution must be at least 2. A size
        // of 100 with 101 samples gives cells of 1 m.
        float cell = o.terrainSize / static_cast<float>(res - 1);
        field->setLocalScaling(btVector3(cell, 10, cell));
        auto ground = std::make_unique<btCollisionObject>();
        ground->setCollisionShape(field.get());
        // Bullet centres a height field on the middle of its height range. The range 0 to 1 scaled
        // by 10 puts height 0 at -5, so raising the object by 5 brings the surface to y = 0.
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 5, 0)));
        makeStatic(*ground);
        world.addCollisionObject(ground.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        shapes.push_back(std::move(field));
        objects.push_back(std::move(ground));

        auto box = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
        for (int i = 0; i < o.obstacles; ++i) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(box.get());
            // Twenty boxes to a row, 15 m apart: box 25 is column 5 of row 1, at x = -75, z = 75.
            float x = -150 + 15.0f * static_cast<float>(i % 20),
                  z = 60 + 15.0f * static_cast<float>(i / 20);
            obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(x, 1, z)));
            makeStatic(*obj);
            world.addCollisionObject(
                obj.get(), btBroadphaseProxy::StaticFilter,
                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            objects.push_back(std::move(obj));
        }
        auto gate = std::make_unique<btBoxShape>(btVector3(2, 2, 0.5f));
        for (int i = 0; i < o.triggers; ++i) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(gate.get());
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(std::max(1, o.triggers));
            obj->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), a),
                                               btVector3(12 * std::cos(a), 2, 12 * std::sin(a))));
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // The mask takes in only the default group, so gates pair with the moving bodies and
            // not with the ground or boxes.
            world.addCollisionObject(obj.get(), btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::DefaultFilter);
            objects.push_back(std::move(obj));
        }
        shapes.push_back(std::move(box));
        shapes.push_back(std::move(gate));

        vehicle =
            AddBody(1500, btVector3(0, 0.2f, 0), btVector3(0, 0.6f, 0), btVector3(0.9f, 0.3f, 2));
        trailer = AddBody(1000, btVector3(0, 0.2f, -4.3f), btVector3(0, 0.6f, 0),
                          btVector3(0.9f, 0.3f, 1.7f));
        for (btVector3 m : {btVector3(-0.8f, 0.3f, 1.3f), btVector3(0.8f, 0.3f, 1.3f),
                            btVector3(-0.8f, 0.3f, -1.3f), btVector3(0.8f, 0.3f, -1.3f)})
            wheels.push_back({vehicle, m});
        for (btVector3 m : {btVector3(-0.8f, 0.3f, -1.0f), btVector3(0.8f, 0.3f, -1.0f)})
            wheels.push_back({trailer, m});
        if (o.raycastVehicles) AddRaycastVehicles(o);
        // Both anchors start at the same point: -2.3 behind the vehicle, and -4.3 + 2.0 = -2.3
        // from the trailer. Moving the trailer's start means moving its anchor too, or the joint
        // begins under strain.
        hitch = std::make_unique<btGeneric6DofSpring2Constraint>(
            *vehicle, *trailer, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, -2.3f)),
            btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 2.0f)), RO_XZY);
        hitch->setLinearLowerLimit(btVector3(0, 0, 0));
        hitch->setLinearUpperLimit(btVector3(0, 0, 0));
        // Radians: about 10 degrees of pitch and roll, and 80 of yaw. The equal linear limits
        // above lock the anchors together.
        hitch->setAngularLowerLimit(btVector3(-0.17f, -1.4f, -0.17f));
        hitch->setAngularUpperLimit(btVector3(0.17f, 1.4f, 0.17f));
        hitch->setOverrideNumSolverIterations(10);
        // Passing true turns off collision between the two linked bodies, whose corners would
        // overlap at full yaw.
        world.addConstraint(hitch.get(), true);
        lastPosition = vehicle->getWorldTransform().getOrigin();
    }

    // Each body on a btRaycastVehicle: the engine's wheel has its spring at rest 0.15 m below the
    // mount (half of its 0.3 m travel) and pushes only, so the vehicle's rest length is 0.15 m
    // with 0.15 m of travel; Bullet's stiffness and damping are per kilogram of chassis.
    void AddRaycastVehicles(const Options& o) {
        raycastVehicles = true;
        auto add = [&](btRigidBody* body, float mass, const std::vector<btVector3>& mounts,
                       int steered) {
            btRaycastVehicle::btVehicleTuning tuning;
            // Bullet multiplies these by the chassis mass again, so each wheel ends up with the
            // 50000 and 5000 used in PreTick. For the 1500 kg vehicle the stiffness is 33.3, for
            // the trailer 50.
            tuning.m_suspensionStiffness = 50000 / mass;
            tuning.m_suspensionDamping = 5000 / mass;
            tuning.m_suspensionCompression = 5000 / mass;
            tuning.m_maxSuspensionTravelCm = 15;
            tuning.m_frictionSlip = 1;
            tuning.m_maxSuspensionForce = 1e6f;
            raycasters.push_back(std::make_unique<WheelRaycaster>(world, body));
            auto car = std::make_unique<btRaycastVehicle>(tuning, body, raycasters.back().get());
            // Axis indices for right, up and forward: x, y and z, matching the basis columns read
            // in PreTick and Step.
            car->setCoordinateSystem(0, 1, 2);
            for (size_t i = 0; i < mounts.size(); ++i) {
                btWheelInfo& wheel =
                    car->addWheel(mounts[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.15f, 0.4f,
                                  tuning, static_cast<int>(i) < steered);
                // At 1 the side force acts at the contact's real height, so cornering rolls the
                // body in full.
                wheel.m_rollInfluence = 1;
            }
            world.addAction(car.get());
            cars.push_back(std::move(car));
        };
        add(vehicle, 1500,
            {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}},
            2);
        add(trailer, 1000, {{-0.8f, 0.3f, -1.0f}, {0.8f, 0.3f, -1.0f}}, 0);
        // The vehicle must be added first: this line and Step both take the front car as the one
        // to steer and drive.
        btRaycastVehicle& tractor = *cars.front();
        for (int i : {0, 1}) tractor.setSteeringValue(o.steerDegrees * kDeg2Rad, i);
        cruiseSpeed = o.cruiseSpeed;
        wheels.clear();
    }

    // The world is destroyed after the objects it points to, so each is taken out here while both
    // still exist. The hitch leaves before the bodies it refers to.
    ~Impl() {
        for (auto& car : cars) world.removeAction(car.get());
        world.removeConstraint(hitch.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

BareBulletLevel::BareBulletLevel(Options options) : impl_(std::make_unique<Impl>(options)) {}
BareBulletLevel::~BareBulletLevel() = default;

// Proportional control, capped at 1 N per kilogram, which is reached 0.1 m/s away from the target.
// For 1500 kg, 0.05 m/s too slow gives 750 N; going too fast gives a negative force. The mass must
// be positive.
float BareBulletLevel::CruiseForce(float forwardSpeed, float cruiseSpeed, float mass) {
    return std::clamp(10 * mass * (cruiseSpeed - forwardSpeed), -mass, mass);
}

void BareBulletLevel::Step(float seconds) {
    if (impl_->raycastVehicles) {
        btRigidBody& body = *impl_->vehicle;
        float forward =
            body.getLinearVelocity().dot(body.getWorldTransform().getBasis().getColumn(2));
        float force = CruiseForce(forward, impl_->cruiseSpeed, 1 / body.getInvMass());
        // Wheels 2 and 3 are the rear pair, and each gets the full force. It stays set on the
        // wheels through all the substeps of this call.
        for (int i : {2, 3}) impl_->cars.front()->applyEngineForce(force, i);
    }
    // The substep is a hair under a quarter of the step, so rounding cannot leave room for only
    // three. The tiny remainder carries over to later calls, and the limit of 4 stops it from
    // adding a fifth.
    impl_->world.stepSimulation(seconds, 4, seconds / 4 * (1 - 1e-5f));
    int n = impl_->dispatcher.getNumManifolds(), points = 0;
    // A manifold can exist for a pair that is near but not touching, so points are summed instead
    // of counting manifolds.
    for (int i = 0; i < n; ++i)
        points += impl_->dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    impl_->contacts = points;
    btVector3 now = impl_->vehicle->getWorldTransform().getOrigin();
    // Adds the straight line between the positions before and after the call, height changes
    // included, so bends within one call are cut short.
    impl_->travelled += (now - impl_->lastPosition).length();
    impl_->lastPosition = now;
}

float BareBulletLevel::Travelled() const {
    return impl_->travelled;
}

Vec3 BareBulletLevel::VehiclePosition() const {
    return FromBt(impl_->vehicle->getWorldTransform().getOrigin());
}
int BareBulletLevel::ContactCount() const {
    return impl_->contacts;
}

}  // namespace furrow
