// The trailer's cargo: which pieces a level loads (CargoLoaders) and the cargo shown once the
// trailer is hitched (CargoManager, called by the driving package's trailer).
#pragma once
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class CargoLoaders : public Script {
public:
    static constexpr int kPieces = 14;
    Ref<SceneObject> Cargo00, Cargo01, Cargo02, Cargo03, Cargo04, Cargo05, Cargo06, Cargo07,
        Cargo08, Cargo09, Cargo010, Cargo011, Cargo012, Cargo013;
    bool Cargo0 = false, Cargo1 = false, Cargo2 = false, Cargo3 = false, Cargo4 = false,
         Cargo5 = false, Cargo6 = false, Cargo7 = false, Cargo8 = false, Cargo9 = false,
         Cargo10 = false, Cargo11 = false, Cargo12 = false, Cargo13 = false;

    // Shows the pieces whose flag is set and hides the others; a switched-off loader does
    // nothing.
    void ActivateCargo();
    static void Register();
};

class CargoManager : public Script {
public:
    Ref<SceneObject> cargo;

    void TrailerAttached();
    static void Register();

private:
    bool saidNoCargo_ = false;
};

}  // namespace furrow
