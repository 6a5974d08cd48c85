// Distance activation of scenery: ItemActivator switches registered objects on within a radius
// of the player's vehicle and off beyond it, visiting one object per frame, so its cost per frame
// does not grow with the registry. The radius follows the stored "Quality": the camera's far
// distance at that level plus a margin, so an object is never switched off while it could be
// drawn (and a fence's collider is never missing where the fence could be seen or reached). A
// player that jumps (a reset, a placement) has every object switched in that frame.
//
// Only scenery registers: an object that carries a game script, a trigger or a tag, holds one
// below it or lies under one is refused with one log line (meshes, solid colliders, lights,
// sounds and animators are what scenery is made of) (switching a gameplay object off ends its
// routines and switching a hidden stage object on would show it too early).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

struct ActivatorItem {
    Ref<SceneObject> item;
};

// Scene data: the object's path.
template <>
struct FieldTraits<ActivatorItem> {
    static constexpr FieldKind kKind = FieldKind::Object;
    [[nodiscard]] static std::string FromJson(const Json& j, ActivatorItem& v,
                                              const LoadContext& ctx) {
        return FieldTraits<Ref<SceneObject>>::FromJson(j, v.item, ctx);
    }
    static std::string Format(const ActivatorItem& v) {
        return FieldTraits<Ref<SceneObject>>::Format(v.item);
    }
};

// "" when `object` is plain scenery that may be switched by distance, else why not ("carries
// the script Checkpoint").
std::string WhyNotScenery(const SceneObject& object);

// The activation radius of a quality level: its camera far distance plus the margin; for a value
// outside 0..5, the largest (nothing that could be seen is switched off).
int32_t ActivationRadius(int quality);

class ItemActivator : public Script {
public:
    // Written every frame from "Quality".
    int32_t distanceFromPlayer = 0;
    Ref<SceneObject> player;
    // Registrations waiting for the end of the current pass.
    std::vector<ActivatorItem> addList;
    // The scene's own scenery, registered on the first frame (what the scene stored in addList
    // is discarded then).
    std::vector<Ref<SceneObject>> scenery;

    void OnStart() override;
    void OnFrame() override;
    // Registers an object: taken in at the end of the current pass. Refused (one log line) when
    // it is not scenery; an object already registered is not added twice.
    void AddItem(SceneObject* object);
    static void Register();

    size_t ItemCount() const { return activatorItems.size(); }
    // One visit of the pass, as the routine makes it each frame: the registry's entry `index`
    // switched by its distance from `player` (an entry whose object is gone is marked for
    // removal). Public for the benchmark, which times it alone.
    void Visit(size_t index);

private:
    void ApplyQuality();
    void Switch(SceneObject& object, Vec3 from) const;
    void CatchUpAfterAJump();
    void AddToList();
    Routine CheckActivation();
    bool Registered(const SceneObject& object) const;

    std::vector<ActivatorItem> activatorItems;
    std::vector<size_t> removal_;  // entries found gone in this pass
    bool running_ = false;
    bool toldNoPlayer_ = false;
    bool toldQuality_ = false;
    Vec3 last_;  // the player's position at the last frame
    bool hasLast_ = false;
};

}  // namespace furrow
