// The loading point: both of the vehicle's markers inside the point's two volumes freeze the
// vehicle while the cargo loads; 4 s later the bay of the level's finish is revealed.
#pragma once
#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class CargoLoaders;
class Collider;
class RigidBody;

enum class Triggertype { Front, Back };
FURROW_ENUM(Triggertype, "Front", "Back")

class CargoLoading : public Script {
public:
    bool tFront = false;
    bool tBack = false;
    bool isFinish = false;
    bool FinisheD = false;
    Ref<SceneObject> cargoLoading;
    Ref<SceneObject> cargo;
    Ref<SceneObject> Destination;
    Ref<SceneObject> Parkingpoint;
    Ref<CargoLoaders> cargoLoaders;

    void OnFrame() override;
    // Freeze and release the driving package's active player vehicle.
    void PauseVehicle();
    void PlayVehicle();
    // A finish check is waiting out its 4 s.
    bool Loading() const { return static_cast<bool>(finishCheck_); }
    static void Register();

private:
    Routine CheckTimeToFinisheD();
    RigidBody* VehicleBody();
    RoutineHandle finishCheck_;
    bool frozen_ = false;  // we froze the vehicle and have not released it
    bool saidNoVehicle_ = false;
};

// On each of the loading point's two volumes: sets its contact flag while the matching marker
// is inside.
class LoadingManager : public Script {
public:
    Ref<CargoLoading> manager;
    Triggertype triggerType = Triggertype::Front;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    static void Register();

private:
    void Mark(const Collider& other, bool inside);
    bool saidNoManager_ = false;
};

}  // namespace furrow
