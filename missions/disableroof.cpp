#include "missions/disableroof.h"

#include "core/store.h"
#include "core/store_keys.h"

namespace furrow {

namespace {
struct RoofRule {
    bool roof;
    bool cargo;
};
// The roof from the level that shows the scenery group, the cargo with the finest detail.
constexpr RoofRule kRules[6] = {{false, false}, {false, false}, {false, false},
                                {true, false},  {true, false},  {true, true}};
}  // namespace

void disableroof::OnStart() {
    const int quality = Store().GetInt(keys::kQuality);
    if (quality < 0 || quality > 5) return;
    if (SceneObject* o = roof.Get()) o->SetActive(kRules[quality].roof);
    if (SceneObject* o = cargo.Get()) o->SetActive(kRules[quality].cargo);
}

void disableroof::Register() {
    RegisterType<disableroof>("disableroof")
        .Field("roof", &disableroof::roof)
        .Field("cargo", &disableroof::cargo);
}

}  // namespace furrow
