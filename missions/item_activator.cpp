#include "missions/item_activator.h"

#include <algorithm>

#include "core/animator.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "shell/settings.h"

namespace furrow {

namespace {

// Beyond the far distance: a whole pass over the level's registry (n + 2 frames) at 15 frames a
// second is about 4 s, and an upgraded tractor at its top speed (58 km/h) covers 60 m in 3.7 s.
constexpr int32_t kBeyondView = 60;
// Farther than any tractor drives in one frame (58 km/h for the longest frame, 1/3 s, is 5.4 m): a
// reset or a placement. Everything is switched at once then, or the scenery round the new place
// would wait up to a pass to come on in front of the player.
constexpr float kJump = 20;

// What scenery may carry besides plain components: the engine's parts that draw, collide (as a
// solid: a trigger is some script's volume) or sound. Any other script is gameplay.
bool SceneryPart(const Component& c) {
    if (auto* collider = dynamic_cast<const Collider*>(&c)) return !collider->isTrigger;
    return dynamic_cast<const MeshRenderer*>(&c) || dynamic_cast<const Light*>(&c) ||
           dynamic_cast<const AudioSource*>(&c) || dynamic_cast<const Animator*>(&c);
}

// Why `object` itself is not scenery, or "".
std::string WhyNot(const SceneObject& object) {
    if (!object.CompareTag("Untagged")) return "the tag " + object.Tag();
    for (const auto& c : object.Components()) {
        if (!dynamic_cast<const Script*>(c.get()) || SceneryPart(*c)) continue;
        const std::string name = c->Type() ? c->Type()->name : std::string("?");
        return dynamic_cast<const Collider*>(c.get()) ? "a trigger " + name : "the script " + name;
    }
    return "";
}

std::string WhyNotBelow(const SceneObject& object) {
    for (const Transform* child : object.GetTransform().Children()) {
        const SceneObject& o = child->Object();
        std::string why = WhyNot(o);
        if (!why.empty()) return "holds " + o.Name() + ", which carries " + why;
        why = WhyNotBelow(o);
        if (!why.empty()) return why;
    }
    return "";
}

}  // namespace

std::string WhyNotScenery(const SceneObject& object) {
    std::string why = WhyNot(object);
    if (!why.empty()) return "carries " + why;
    why = WhyNotBelow(object);
    if (!why.empty()) return why;
    for (const Transform* p = object.GetTransform().Parent(); p; p = p->Parent()) {
        why = WhyNot(p->Object());
        if (!why.empty()) return "lies under " + p->Object().Name() + ", which carries " + why;
    }
    return "";
}

int32_t ActivationRadius(int quality) {
    const QualityRow* row = QualityRowFor(quality);
    if (!row) row = QualityRowFor(5);
    return static_cast<int32_t>(row->cameraFar) + kBeyondView;
}

void ItemActivator::OnStart() {
    // The first visit comes before the first frame's rule would set the radius.
    ApplyQuality();
    player = Engine::Current().FindWithTag("Player");
    activatorItems.clear();
    addList.clear();
    for (const Ref<SceneObject>& o : scenery) {
        if (SceneObject* object = o.Get()) AddItem(object);
    }
    AddToList();
}

void ItemActivator::OnFrame() {
    ApplyQuality();
    CatchUpAfterAJump();
}

void ItemActivator::ApplyQuality() {
    const int quality = Store().GetInt(keys::kQuality);
    if (!QualityRowFor(quality) && !toldQuality_) {
        toldQuality_ = true;
        Log::Warning("ItemActivator: \"Quality\" " + std::to_string(quality) +
                     " is not a level from 0 to 5; scenery is switched at the largest radius.");
    }
    distanceFromPlayer = ActivationRadius(quality);
}

bool ItemActivator::Registered(const SceneObject& object) const {
    auto same = [&](const ActivatorItem& a) { return a.item.Get() == &object; };
    return std::any_of(activatorItems.begin(), activatorItems.end(), same) ||
           std::any_of(addList.begin(), addList.end(), same);
}

void ItemActivator::AddItem(SceneObject* object) {
    if (!object || Registered(*object)) return;
    std::string why = WhyNotScenery(*object);
    if (!why.empty()) {
        Log::Warning("ItemActivator: " + object->Path() + " " + why +
                     "; only scenery is switched by distance.");
        return;
    }
    addList.push_back({Ref<SceneObject>(object)});
}

void ItemActivator::AddToList() {
    if (!addList.empty()) {
        for (const ActivatorItem& a : addList)
            if (a.item.Get()) activatorItems.push_back(a);
        addList.clear();
        removal_.reserve(activatorItems.size());
    }
    if (!running_) {
        running_ = true;
        StartRoutine(CheckActivation());
    }
}

void ItemActivator::Visit(size_t index) {
    if (index >= activatorItems.size()) return;
    SceneObject* object = activatorItems[index].item.Get();
    if (!object) {
        removal_.push_back(index);
        return;
    }
    // Without a player nothing can be measured: every object keeps its state.
    if (SceneObject* from = player.Get()) Switch(*object, from->GetTransform().Position());
}

void ItemActivator::Switch(SceneObject& object, Vec3 from) const {
    const float d = Distance(object.GetTransform().Position(), from);
    const bool on = d <= static_cast<float>(distanceFromPlayer);
    if (object.IsActiveSelf() != on) object.SetActive(on);
}

void ItemActivator::CatchUpAfterAJump() {
    SceneObject* p = player.Get();
    if (!p) {
        hasLast_ = false;
        return;
    }
    const Vec3 at = p->GetTransform().Position();
    const bool jumped = hasLast_ && Distance(at, last_) > kJump;
    last_ = at;
    hasLast_ = true;
    if (!jumped) return;
    for (const ActivatorItem& a : activatorItems)
        if (SceneObject* o = a.item.Get()) Switch(*o, at);
}

// One routine for every pass (each pass ends by taking in the new registrations and going on),
// so a pass allocates nothing.
Routine ItemActivator::CheckActivation() {
    for (;;) {
        player = Engine::Current().FindWithTag("Player");
        if (!player.Get() && !toldNoPlayer_ && !activatorItems.empty()) {
            toldNoPlayer_ = true;
            Log::Warning("ItemActivator: no object is tagged Player; scenery keeps its state.");
        }
        removal_.clear();
        for (size_t i = 0; i < activatorItems.size(); ++i) {
            Visit(i);
            co_await Seconds(0.01f);
        }
        co_await Seconds(0.01f);
        // Back to front, so that the indices still to remove stay right.
        for (auto it = removal_.rbegin(); it != removal_.rend(); ++it)
            activatorItems.erase(activatorItems.begin() + static_cast<std::ptrdiff_t>(*it));
        removal_.clear();
        co_await Seconds(0.01f);
        AddToList();
    }
}

void ItemActivator::Register() {
    RegisterType<ItemActivator>("ItemActivator")
        .Field("distanceFromPlayer", &ItemActivator::distanceFromPlayer)
        .Field("player", &ItemActivator::player)
        .Field("addList", &ItemActivator::addList)
        .Field("scenery", &ItemActivator::scenery)
        .Op("AddItem", &ItemActivator::AddItem);
}

}  // namespace furrow
