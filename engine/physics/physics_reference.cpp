#include "engine/physics/physics_reference.h"

#include <vector>

#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

struct BareBulletLevel::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<float> heights;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btGeneric6DofSpring2Constraint> hitch;
    btRigidBody* vehicle = nullptr;
    btRigidBody* trailer = nullptr;
    int contacts = 0;

    struct Wheel {
        btRigidBody* body;
        btVector3 mount;  // body frame
    };
    std::vector<Wheel> wheels;

    btRigidBody* AddBody(float mass, btVector3 pos, btVector3 chassisOffset, btVector3 half) {
        auto box = std::make_unique<btBoxShape>(half);
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), chassisOffset), box.get());
        btVector3 inertia;
        compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(box));
        shapes.push_back(std::move(compound));
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    static void PreTick(btDynamicsWorld* w, btScalar h) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        for (Wheel& wheel : self->wheels) {
            btTransform t = wheel.body->getWorldTransform();
            btVector3 up = t.getBasis().getColumn(1);
            btVector3 from = t * wheel.mount;
            btVector3 to = from - up * 0.7f;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            self->world.rayTest(from, to, cb);
            if (!cb.hasHit()) continue;
            float compression = 0.3f - (cb.m_closestHitFraction * 0.7f - 0.4f);
            btVector3 r = cb.m_hitPointWorld - wheel.body->getCenterOfMassPosition();
            float vn = wheel.body->getVelocityInLocalPoint(r).dot(up);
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
        world.setInternalTickCallback(&PreTick, this, true);
        // Configured as the engine's world is: static objects rest and keep their bounds.
        world.setForceUpdateAllAabbs(false);
        auto makeStatic = [](btCollisionObject& o) {
            o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            o.setActivationState(ISLAND_SLEEPING);
        };
        int res = o.terrainResolution;
        heights.assign(static_cast<size_t>(res) * res, 0.f);
        auto field = std::make_unique<btHeightfieldTerrainShape>(res, res, heights.data(), 0.f, 1.f,
                                                                 1, false);
        float cell = o.terrainSize / static_cast<float>(res - 1);
        field->setLocalScaling(btVector3(cell, 10, cell));
        auto ground = std::make_unique<btCollisionObject>();
        ground->setCollisionShape(field.get());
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
        hitch = std::make_unique<btGeneric6DofSpring2Constraint>(
            *vehicle, *trailer, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, -2.3f)),
            btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 2.0f)), RO_XZY);
        hitch->setLinearLowerLimit(btVector3(0, 0, 0));
        hitch->setLinearUpperLimit(btVector3(0, 0, 0));
        hitch->setAngularLowerLimit(btVector3(-0.17f, -1.4f, -0.17f));
        hitch->setAngularUpperLimit(btVector3(0.17f, 1.4f, 0.17f));
        hitch->setOverrideNumSolverIterations(10);
        world.addConstraint(hitch.get(), true);
    }

    ~Impl() {
        world.removeConstraint(hitch.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

BareBulletLevel::BareBulletLevel(Options options) : impl_(std::make_unique<Impl>(options)) {}
BareBulletLevel::~BareBulletLevel() = default;

void BareBulletLevel::Step(float seconds) {
    impl_->world.stepSimulation(seconds, 4, seconds / 4 * (1 - 1e-5f));
    int n = impl_->dispatcher.getNumManifolds(), points = 0;
    for (int i = 0; i < n; ++i)
        points += impl_->dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    impl_->contacts = points;
}

Vec3 BareBulletLevel::VehiclePosition() const {
    return FromBt(impl_->vehicle->getWorldTransform().getOrigin());
}
int BareBulletLevel::ContactCount() const {
    return impl_->contacts;
}

}  // namespace furrow
