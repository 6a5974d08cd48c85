/*
 * Turns a stored level or vehicle number into a valid list index, and uses it at scene start to
 * pick the level root to show; the selection handler only records a level type, under a key the
 * loader does not read.
 */
#include "shell/level_loading.h"

#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"

namespace furrow {

int LevelIndexFor(int stored, int count) {
    // The count test also keeps the modulo from dividing by zero. With 5 levels, a stored 7 gives
    // 2.
    if (count <= 0 || stored < 0) return 0;
    return stored % count;
}

int VehicleIndexFor(int stored, int count) {
    // Unlike levels, vehicles do not wrap: with 5 vehicles, a stored 7 gives 0, the first one.
    if (count <= 0 || stored < 0 || stored >= count) return 0;
    return stored;
}

void ControllSelection::SelectLevelType(int id) {
    Store().SetInt(keys::kLevelType, id);
    Store().Flush();
}

void ControllSelection::SetFalse(SceneObject* target) {
    if (target) target->SetActive(false);
}

void ControllSelection::Register() {
    RegisterType<ControllSelection>("ControllSelection")
        .Op("SelectLevelType", &ControllSelection::SelectLevelType)
        .Op("SetFalse", &ControllSelection::SetFalse);
}

void LevelLoader::OnStart() {
    for (auto& level : Levels) {
        if (SceneObject* o = level.Get()) o->SetActive(false);
    }
    int count = static_cast<int>(Levels.size());
    if (count > 0) {
        if (SceneObject* o =
                Levels[LevelIndexFor(Store().GetInt(keys::kTruckLevelID), count)].Get())
            o->SetActive(true);
    }
    Store().Flush();
}

int LevelLoader::IndexOf(const SceneObject& object) const {
    // The walk starts at the object itself and goes up, so the nearest enclosing root wins; an
    // empty entry matches nothing.
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        for (size_t i = 0; i < Levels.size(); ++i) {
            if (Levels[i].Get() == &t->Object()) return static_cast<int>(i);
        }
    }
    return -1;
}

void LevelLoader::Register() {
    RegisterType<LevelLoader>("LevelLoader").Field("Levels", &LevelLoader::Levels);
}

}  // namespace furrow
