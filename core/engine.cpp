/*
 * Drives the game frame by frame: input, time, script hooks, physics, routines, rendering and then
 * the clean-up. Scripts sit in per-hook lists that each pass copies before it calls out, and they
 * are held by Ref, so hooks may add or destroy scripts during a pass. Destroyed objects and
 * components first move to graveyards and are freed later, since their own code may still be on
 * the call stack. Scene requests wait for FinishFrame, which builds the next scene while it is not
 * live and lets ApplySceneSwap replace the active one. Script lifecycle hooks go through
 * RefreshScript, which compares the wanted state with the one last delivered.
 */
#include "core/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/log.h"
#include "core/reflection.h"
#include "core/script.h"
#include "core/text_field.h"
#include "core/ui.h"

namespace furrow {
namespace {
// Set by the constructor and cleared at the end of the destructor, so hooks that run during
// teardown can still reach the engine.
Engine* currentEngine = nullptr;
uint64_t nextEngineId = 1;
// Limits the catch-up after a slow frame: with a fixed step of 0.02 s, one frame simulates at most
// 0.16 s.
constexpr int kMaxPhysicsSteps = 8;

// The scripts on the object that use any of `hooks`; every script when `hooks` is 0.
void ScriptsOf(const SceneObject& object, std::vector<Ref<Script>>& out, uint32_t hooks = 0) {
    // Adds to out without clearing it, which lets DestroyNow gather a whole subtree in one list.
    for (auto& c : object.Components()) {
        auto* s = dynamic_cast<Script*>(c.get());
        if (s && (hooks == 0 || s->UsesHook(hooks))) out.emplace_back(s);
    }
}

// Reads the file the index gives for scene `name`: "" with `data` holding an "objects" array and
// `file` its name below the content folder ("scenes/garage.json"), or the fault.
[[nodiscard]] std::string ReadSceneFile(const SceneIndex& index, const std::string& contentDir,
                                        const std::string& name, Json& data, std::string& file) {
    const std::string entry = index.FileFor(name);
    if (entry.empty()) return "Scene \"" + name + "\" is not in the scene index.";
    file = "scenes/" + entry;
    const std::string path = contentDir + "/" + file;
    std::string error = ReadJsonFile(path, data);
    if (!error.empty()) return error;
    // The scene builders index "objects" and take its size without further checks, so its shape is
    // settled here.
    if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array())
        return path + ": expected an object with an \"objects\" array";
    return {};
}
}  // namespace

// Parents come before their children. The list holds Refs because hooks run while it is walked may
// destroy objects in it.
void Engine::CollectSubtree(SceneObject& root, std::vector<Ref<SceneObject>>& out) {
    out.emplace_back(&root);
    for (Transform* child : root.GetTransform().Children()) CollectSubtree(child->Object(), out);
}

// The engine's record of one coroutine. A finished or stopped routine is marked dead, and its slot
// stays in routines_ until FinishFrame, so raw slot pointers hold during a pass. running is true
// while the body executes, when its handle must not be destroyed.
struct Engine::RoutineSlot {
    uint64_t id = 0;
    Routine::Handle handle;
    Ref<Script> owner;
    Ref<SceneObject> object;
    WaitKind wait = WaitKind::None;
    int64_t resumeFrame = 0;
    double resumeAt = 0;
    bool running = false;
    bool dead = false;
};

// A scene being built over several frames. builder refers to *scene and is declared after it, so
// it is destroyed first.
struct Engine::AsyncBuild {
    Json data;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneBuilder> builder;
    size_t nextRoot = 0;
    size_t rootCount = 0;
};

Engine::Engine(EngineOptions options, std::unique_ptr<Prefs> prefs)
    : options_(std::move(options)),
      prefs_(prefs ? std::move(prefs) : std::make_unique<Prefs>()),
      activeScene_(std::make_unique<Scene>("")),
      screenWidth_(options_.screenWidth),
      screenHeight_(options_.screenHeight),
      id_(nextEngineId++) {
    assert(!currentEngine && "one engine at a time");
    currentEngine = this;
    // The starting scene is empty but live, so objects can be created before any scene is loaded.
    activeScene_->live_ = true;
    if (!options_.contentDir.empty()) {
        SetContentDir(options_.contentDir);
        std::string error = index_.Load(options_.contentDir);
        if (!error.empty()) Log::Error(error);
    }
}

Engine::~Engine() {
    // Objects go first, while the active scene and the current engine still exist for their
    // OnDisable and OnDestroy hooks.
    DestroyEveryRoot();
    for (auto& slot : routines_) {
        // Kill and Resume empty the handles they destroy, so what is left here is destroyed once.
        if (slot->handle) slot->handle.destroy();
    }
    routines_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    activeScene_.reset();
    asyncBuild_.reset();
    currentEngine = nullptr;
}

Engine& Engine::Current() {
    assert(currentEngine && "no engine");
    return *currentEngine;
}
bool Engine::HasCurrent() {
    return currentEngine != nullptr;
}

int Engine::AddFrameBeginHook(std::function<void(float)> hook) {
    frameBeginHooks_.emplace_back(nextHookId_, std::move(hook));
    // Scene hooks draw from the same counter, so an id is not shared between the two lists.
    return nextHookId_++;
}
void Engine::RemoveFrameBeginHook(int id) {
    std::erase_if(frameBeginHooks_, [id](auto& entry) { return entry.first == id; });
}

// ---- the frame ---------------------------------------------------------------------------------

void Engine::RunFrame(float unscaledSeconds) {
    // Written as a negated test so that NaN fails it too; negative, NaN and infinite times all
    // become 0.
    if (!(unscaledSeconds >= 0) || !std::isfinite(unscaledSeconds)) unscaledSeconds = 0;
    stage_ = Stage::Input;
    for (size_t i = 0; i < frameBeginHooks_.size(); ++i)
        frameBeginHooks_[i].second(unscaledSeconds);
    input_.BeginFrame();
    TextField::RunKeyboard(input_);
    ui::ProcessPointer(*this);

    // Input has run with the previous frame's times; from here on the stages see the new ones.
    stage_ = Stage::Time;
    time_.unscaledDelta = unscaledSeconds;
    time_.unscaledTime += unscaledSeconds;
    // The cap comes before the scale: a 0.4 s frame with maximumDelta 0.1 and scale 0.5 gives
    // 0.05. The unscaled times are not capped.
    time_.frameDelta = std::min(unscaledSeconds, time_.maximumDelta) * time_.scale;
    time_.delta = time_.frameDelta;
    time_.gameTime += time_.frameDelta;
    ++time_.frameCount;

    // Starts come before physics because OnPhysicsStep skips scripts that have not started.
    stage_ = Stage::Starts;
    RunStarts();
    stage_ = Stage::Physics;
    RunPhysics();
    stage_ = Stage::Frame;
    RunFrameHooks();
    stage_ = Stage::Routines;
    ResumeRoutines(false);
    stage_ = Stage::AfterFrame;
    RunAfterFrameHooks();
    stage_ = Stage::Render;
    if (renderer_) renderer_->Render();
    stage_ = Stage::EndOfFrame;
    ResumeRoutines(true);
    // Destruction and scene swaps come last, after rendering and the end-of-frame routines have
    // used the objects.
    stage_ = Stage::Finish;
    FinishFrame();
    stage_ = Stage::Idle;
}

// The passes share this one buffer, so a pass must be over before the next fills it. Scripts that
// join a list during a pass are not in the copy and wait for a later one.
void Engine::Snapshot(const std::vector<Ref<Script>>& list) {
    snapshot_.assign(list.begin(), list.end());
}

// The flag is set even when the type has no OnStart, since the physics and after-frame passes skip
// scripts without it.
void Engine::Start(Script& script) {
    script.started_ = true;
    if (script.UsesHook(kHookStart)) script.OnStart();
}

void Engine::RunStarts() {
    Snapshot(startList_);
    for (size_t i = 0; i < snapshot_.size(); ++i) {
        Script* s = snapshot_[i].Get();
        // A script that is switched off stays in startList_ and is tried again on a later frame.
        if (!s || s->started_ || !s->IsActiveAndEnabled()) continue;
        Start(*s);
    }
}

void Engine::RunPhysics() {
    // While the scale is 0 nothing is accumulated, so no burst of steps follows a pause.
    if (time_.scale <= 0) return;
    physicsAccumulator_ += time_.frameDelta;
    int steps = 0;
    const float fixed = time_.fixedDelta;
    // The small tolerance keeps rounding from putting off a step that is due. With a step of 0.02
    // and an accumulator of 0.05, two steps run and about 0.01 carries over.
    while (physicsAccumulator_ + 1e-6f >= fixed && steps < kMaxPhysicsSteps) {
        physicsAccumulator_ -= fixed;
        ++steps;
        time_.inPhysicsStep = true;
        // time_.delta holds the fixed step while the hooks and physics run, and goes back to the
        // frame's value after the step.
        time_.delta = fixed;
        // Copied anew for each step, so a script destroyed or added in one step is seen correctly
        // by the next.
        Snapshot(physicsList_);
        for (size_t i = 0; i < snapshot_.size(); ++i) {
            Script* s = snapshot_[i].Get();
            if (!s || !s->started_ || !s->IsActiveAndEnabled()) continue;
            s->OnPhysicsStep();
        }
        if (physics_) physics_->Step(fixed);
        time_.inPhysicsStep = false;
        time_.delta = time_.frameDelta;
    }
    // A frame longer than the step budget drops the rest rather than falling further behind.
    if (steps == kMaxPhysicsSteps && physicsAccumulator_ >= fixed) physicsAccumulator_ = 0;
    // The tolerance above can take the accumulator slightly below zero.
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;
}

void Engine::RunFrameHooks() {
    // The list holds every script not started yet too: one switched on earlier in this frame
    // starts here, in creation order, whatever hooks it uses.
    Snapshot(frameList_);
    for (size_t i = 0; i < snapshot_.size(); ++i) {
        Script* s = snapshot_[i].Get();
        if (!s || !s->IsActiveAndEnabled()) continue;
        if (!s->started_) {
            Start(*s);
            // OnStart may have destroyed the script or switched it off, so it is looked up and
            // tested again before OnFrame.
            s = snapshot_[i].Get();
            if (!s || !s->IsActiveAndEnabled()) continue;
        }
        if (s->UsesHook(kHookFrame)) s->OnFrame();
    }
}

void Engine::RunAfterFrameHooks() {
    Snapshot(afterFrameList_);
    for (size_t i = 0; i < snapshot_.size(); ++i) {
        Script* s = snapshot_[i].Get();
        // Scripts are not started in this pass; one that a routine has just created gets its
        // OnStart on a later frame.
        if (!s || !s->started_ || !s->IsActiveAndEnabled()) continue;
        s->OnAfterFrame();
    }
}

// ---- routines ----------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // Rethrowing the current exception lets the handlers sort it by type. The error stops here,
    // and the routine then counts as done, so Resume destroys it.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine failed: ") + e.what());
    } catch (...) {
        Log::Error("A routine failed.");
    }
}

RoutineHandle Engine::StartRoutine(Script& owner, Routine routine) {
    // Release hands the coroutine over to this method, so the refusal below has to destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.Object().IsActiveInHierarchy() || owner.destroyed_) {
        Log::Warning("A routine of " + owner.TypeName() + " on \"" + owner.Object().Name() +
                     "\" was not started because its object is not active.");
        h.destroy();
        return {};
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = nextRoutineId_++;
    slot->handle = h;
    slot->owner = Ref<Script>(&owner);
    slot->object = Ref<SceneObject>(&owner.Object());
    RoutineSlot* raw = slot.get();
    // Stored before the first run, so the body can already be found and stopped. raw stays valid
    // if the body starts more routines, as the vector holds pointers to the slots.
    routines_.push_back(std::move(slot));
    RoutineHandle handle{raw->id};

    // Run the body up to its first wait.
    Resume(*raw);
    return handle;
}

// Marks the slot and leaves it in routines_, so callers can go on looping over the list. The
// handle is emptied once destroyed, which prevents a second destroy.
void Engine::Kill(RoutineSlot& slot) {
    slot.dead = true;
    // A running routine is destroyed by Resume once it yields.
    if (!slot.running && slot.handle) {
        slot.handle.destroy();
        slot.handle = {};
    }
}

void Engine::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& slot : routines_) {
        if (slot->id != handle.id || slot->dead) continue;
        Kill(*slot);
        return;
    }
}

void Engine::StopRoutinesOf(const Script& owner) {
    for (auto& slot : routines_) {
        // Matched by id, without resolving the owner to a live script.
        if (slot->dead || slot->owner.RawId() != owner.Id()) continue;
        Kill(*slot);
    }
}

// Used when an object goes inactive or is destroyed; it ends the routines of all the object's
// scripts.
void Engine::CancelRoutinesOfObject(const SceneObject& object) {
    for (auto& slot : routines_) {
        if (slot->dead || slot->object.RawId() != object.Id()) continue;
        Kill(*slot);
    }
}

size_t Engine::RoutineCount() const {
    size_t n = 0;
    for (auto& slot : routines_) n += slot->dead ? 0 : 1;
    return n;
}

// Runs the body to its next wait and works out when that wait is over. The running flag makes Kill
// leave the handle alone, so a body that stops itself is destroyed here, after it has yielded.
void Engine::Resume(RoutineSlot& s) {
    s.running = true;
    s.handle.resume();
    s.running = false;
    if (s.dead || s.handle.done()) {
        s.handle.destroy();
        s.handle = {};
        s.dead = true;
        return;
    }
    auto& p = s.handle.promise();
    s.wait = p.wait;
    switch (p.wait) {
        case WaitKind::Seconds:
            // Even a wait of 0 seconds lasts until a later frame count. A wait of 0.5 set in frame
            // 10 at game time 2.0 is due from frame 11 on, once game time reaches 2.5.
            s.resumeFrame = time_.frameCount + 1;
            s.resumeAt = time_.gameTime + std::max(0.0f, p.seconds);
            break;
        case WaitKind::EndOfFrame:
            // Before step 9 of a frame: its own end; from step 9 on, or between frames: the next.
            s.resumeFrame = (stage_ != Stage::Idle && stage_ < Stage::EndOfFrame)
                                ? time_.frameCount
                                : time_.frameCount + 1;
            break;
        // Other kinds of wait, including none, count as a wait for the next frame.
        default:
            s.wait = WaitKind::NextFrame;
            s.resumeFrame = time_.frameCount + 1;
            break;
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    // Routines started during the pass are not in the copy, so they have their first run in
    // StartRoutine and are not resumed again at once.
    routineSnapshot_.clear();
    for (auto& slot : routines_) routineSnapshot_.push_back(slot.get());
    for (size_t i = 0; i < routineSnapshot_.size(); ++i) {
        RoutineSlot& s = *routineSnapshot_[i];
        if (s.dead || s.running || !s.handle) continue;
        bool due = false;
        if (endOfFrame) {
            // Tested with <= because a wait set in the input stage is stamped before frameCount
            // goes up, so its number is one behind by now.
            due = s.wait == WaitKind::EndOfFrame && s.resumeFrame <= time_.frameCount;
        } else if (s.wait == WaitKind::NextFrame) {
            due = s.resumeFrame <= time_.frameCount;
        } else if (s.wait == WaitKind::Seconds) {
            // Game time drives this wait, so it stands still while the scale is 0. The tolerance
            // absorbs rounding in the sum.
            due = s.resumeFrame <= time_.frameCount && time_.gameTime + 1e-9 >= s.resumeAt;
        }
        if (!due) continue;
        Resume(s);
    }
}

// ---- lifecycle ---------------------------------------------------------------------------------

void Engine::OnComponentAdded(Component& component) {
    if (auto* s = dynamic_cast<Script*>(&component)) {
        // Enlisting comes first: it sets the hook mask and list places before OnCreate or OnEnable
        // can run.
        Enlist(*s);
        RefreshScript(*s);
    }
}

void Engine::Enlist(Script& script) {
    // A serial other than 0 marks a script as enlisted; ApplySceneSwap tests this to avoid listing
    // one twice.
    script.serial_ = nextScriptSerial_++;
    // A type that is not registered has no known mask and is treated as using every hook.
    script.hooks_ = script.Type() ? script.Type()->scriptHooks : kAllScriptHooks;
    // The object's combined mask lets DispatchWillRender turn away objects without a matching
    // script early.
    script.Object().scriptHooks_ |= script.hooks_;
    if ((script.hooks_ & kFramePassHooks) == 0) return;
    Ref<Script> ref(&script);
    startList_.push_back(ref);
    frameList_.push_back(ref);
    if (script.UsesHook(kHookAfterFrame)) afterFrameList_.push_back(ref);
    if (script.UsesHook(kHookPhysicsStep)) physicsList_.push_back(ref);
}

// Runs between passes, not within them. A script not started yet stays in frameList_ even without
// OnFrame, because RunFrameHooks may have to start it.
void Engine::PruneScriptLists() {
    std::erase_if(startList_, [](const Ref<Script>& r) {
        Script* s = r.Get();
        return !s || s->started_;
    });
    std::erase_if(frameList_, [](const Ref<Script>& r) {
        Script* s = r.Get();
        return !s || (s->started_ && !s->UsesHook(kHookFrame));
    });
    auto dead = [](const Ref<Script>& r) { return r.Get() == nullptr; };
    std::erase_if(afterFrameList_, dead);
    std::erase_if(physicsList_, dead);
}

void Engine::RefreshLifecycle(SceneObject& root) {
    // Nothing is delivered while a template is being built or in a scene that is not live;
    // InstantiateAt and ApplySceneSwap call this again afterwards.
    if (suppressLifecycle_ > 0 || !root.GetScene()->IsLive()) return;
    // Switching objects on and off is every-frame work for some scripts: reuse the lists.
    ScratchStack<Ref<SceneObject>>::Lease objectLease(objectScratch_);
    std::vector<Ref<SceneObject>>& objects = objectLease.List();
    CollectSubtree(root, objects);
    for (auto& ref : objects) {
        SceneObject* o = ref.Get();
        if (!o || o->IsDestroyed()) continue;
        if (!o->IsActiveInHierarchy()) CancelRoutinesOfObject(*o);
        // Hooks can switch other objects and so come back into this method; each level leases a
        // list of its own.
        ScratchStack<Ref<Script>>::Lease scriptLease(scriptScratch_);
        std::vector<Ref<Script>>& scripts = scriptLease.List();
        ScriptsOf(*o, scripts);
        for (auto& sref : scripts) {
            if (Script* s = sref.Get()) RefreshScript(*s);
        }
    }
}

// Brings one script's hooks in line with its state: OnCreate once, then OnEnable and OnDisable in
// turn. The flags change before each call, so a nested refresh from within a hook does not deliver
// it twice.
void Engine::RefreshScript(Script& script) {
    if (suppressLifecycle_ > 0 || script.destroyed_) return;
    Ref<Script> ref(&script);
    SceneObject& object = script.Object();
    if (!object.GetScene()->IsLive()) return;
    // OnCreate depends on the object being active, not on the script's own enabled flag.
    if (object.IsActiveInHierarchy() && !script.created_) {
        script.created_ = true;
        script.OnCreate();
        // OnCreate may have destroyed the script, and then its members must not be read.
        if (!ref.Get()) return;
    }
    bool want =
        script.created_ && script.enabled_ && !script.destroyed_ && object.IsActiveInHierarchy();
    if (want && !script.enabledDelivered_) {
        script.enabledDelivered_ = true;
        script.OnEnable();
    } else if (!want && script.enabledDelivered_) {
        script.enabledDelivered_ = false;
        script.OnDisable();
    }
}

// ---- objects -----------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
    // A destroyed parent counts as none, so the object goes to the top level of the active scene.
    if (parent && parent->Object().IsDestroyed()) parent = nullptr;
    Scene& scene = parent ? *parent->Object().GetScene() : *activeScene_;
    return scene.NewObject(std::move(name), parent);
}

SceneObject* Engine::Instantiate(const Template& source, Transform* parent) {
    return InstantiateAt(source, parent, nullptr);
}

SceneObject* Engine::Instantiate(const Template& source, Vec3 position, Quat rotation,
                                 Transform* parent) {
    const std::pair<Vec3, Quat> placement(position, rotation);
    return InstantiateAt(source, parent, &placement);
}

SceneObject* Engine::InstantiateAt(const Template& source, Transform* parent,
                                   const std::pair<Vec3, Quat>* placement) {
    if (parent && parent->Object().IsDestroyed()) parent = nullptr;
    Scene& scene = parent ? *parent->Object().GetScene() : *activeScene_;
    SceneBuilder builder(scene, source.file);
    // Holds back the hooks until the whole tree is built, finished and placed, so OnCreate sees it
    // complete. It is a counter, so nested builds work.
    ++suppressLifecycle_;
    SceneObject* root = builder.Build(source.root, parent);
    builder.Finish();
    if (root && placement)
        root->GetTransform().SetPositionAndRotation(placement->first, placement->second);
    --suppressLifecycle_;
    for (auto& e : builder.Errors()) Log::Error(e);
    if (!root) return nullptr;
    RefreshLifecycle(*root);
    // OnCreate may have destroyed it.
    Ref<SceneObject> ref(root);
    return ref.Get();
}

void Engine::Destroy(SceneObject* object, float delaySeconds) {
    if (!object || object->IsDestroyed()) return;
    // Even without a delay the object lives until FinishFrame. The time is game time: a delay of
    // 1.5 at 10.0 falls due at 11.5, and a pause holds it back.
    pendingDestroys_.push_back(
        {Ref<SceneObject>(object), {}, time_.gameTime + std::max(0.0f, delaySeconds)});
}

void Engine::Destroy(Component* component, float delaySeconds) {
    if (!component || component->destroyed_) return;
    pendingDestroys_.push_back(
        {{}, Ref<Component>(component), time_.gameTime + std::max(0.0f, delaySeconds)});
}

// Takes a subtree down at once in fixed steps: mark everything, send OnDisable to all, cancel
// routines, send OnDestroy, then detach and retire. Each hook reaches the whole subtree before the
// next step begins, so a script's OnDestroy runs after every OnDisable.
void Engine::DestroyNow(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    std::vector<Ref<SceneObject>> refs;
    CollectSubtree(*object, refs);
    std::vector<SceneObject*> objects;
    for (auto& r : refs) {
        SceneObject* o = r.Get();
        if (!o || o->destroyed_) continue;
        objects.push_back(o);
    }
    // From here the subtree is gone for finds and activity tests; hooks still see the objects.
    std::vector<Ref<Script>> scripts;
    for (SceneObject* o : objects) ScriptsOf(*o, scripts);
    for (SceneObject* o : objects) o->destroyed_ = true;
    for (auto& sref : scripts) {
        Script* s = sref.Get();
        if (s && s->enabledDelivered_) {
            s->enabledDelivered_ = false;
            s->OnDisable();
        }
    }
    for (SceneObject* o : objects) CancelRoutinesOfObject(*o);
    for (auto& sref : scripts) {
        Script* s = sref.Get();
        // A script whose OnCreate has not run gets no OnDestroy. The flag is set before the call,
        // so destroying it again from the hook does nothing.
        if (s && s->created_ && !s->destroyed_) {
            s->destroyed_ = true;
            s->OnDestroy();
        }
    }
    // The root alone is detached, as the rest of the subtree goes with it.
    object->GetTransform().DetachFromParent();
    for (SceneObject* o : objects) {
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->Retire();
        }
        o->Retire();
        // Ownership moves from the scene to the graveyard, so hooks still on the stack can return
        // into valid objects.
        graveyard_.push_back(o->scene_->Release(o));
    }
}

void Engine::DestroyNow(Component* component) {
    if (!component || component->destroyed_) return;
    DestroyComponentNow(*component);
}

// Follows the order used for objects: OnDisable, routines, OnDestroy, then retirement.
void Engine::DestroyComponentNow(Component& component) {
    Ref<Component> ref(&component);
    if (auto* s = dynamic_cast<Script*>(&component)) {
        if (s->enabledDelivered_) {
            s->enabledDelivered_ = false;
            s->OnDisable();
        }
        // The hook may already have destroyed this component through its object, and then the work
        // is done.
        if (!ref.Get()) return;
        StopRoutinesOf(*s);
        if (s->created_ && !s->destroyed_) {
            s->destroyed_ = true;
            s->OnDestroy();
        }
    }
    if (!ref.Get()) return;
    component.destroyed_ = true;
    component.Retire();
    auto& list = component.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &component) {
            // Kept alive here because the call may have come from one of the component's own
            // methods.
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void Engine::PumpDelayedDestroys() {
    if (pendingDestroys_.empty()) return;
    // Destroy callbacks may queue more; those wait for their own time (at the earliest next frame).
    std::vector<PendingDestroy> due;
    for (size_t i = 0; i < pendingDestroys_.size();) {
        if (pendingDestroys_[i].atGameTime <= time_.gameTime + 1e-9) {
            due.push_back(pendingDestroys_[i]);
            pendingDestroys_.erase(pendingDestroys_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (auto& d : due) {
        if (SceneObject* o = d.object.Get()) DestroyNow(o);
        if (Component* c = d.component.Get()) DestroyNow(c);
    }
    // Drops entries whose target went some other way before its time came.
    std::erase_if(pendingDestroys_,
                  [](const PendingDestroy& d) { return !d.object.Get() && !d.component.Get(); });
}

void Engine::FinishFrame() {
    // Pending destroys come before the graveyards are emptied, so the objects they take down are
    // freed in this frame as well.
    PumpDelayedDestroys();
    graveyard_.clear();
    componentGraveyard_.clear();
    PruneScriptLists();
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->dead; });

    // A finished load is kept for one more frame, so a script holding the pointer from
    // LoadSceneAsync can still read done_.
    if (finishedAsyncLoad_) finishedAsyncLoad_.reset();
    // Two lists give replaced loads the same grace: one retired during frame 5 moves to the old
    // list at its end and is freed at the end of frame 6.
    retiredLoadsOld_.clear();
    std::swap(retiredLoadsOld_, retiredLoads_);
    // A plain scene request wins over a load in progress, which is dropped and marked as failed.
    if (!requestedScene_.empty()) {
        std::string name = std::move(requestedScene_);
        // A moved-from string has no guaranteed content, so it is cleared; text left here would
        // count as a new request.
        requestedScene_.clear();
        asyncBuild_.reset();
        RetireAsyncLoad();
        std::string error;
        auto scene = BuildScene(name, error);
        if (scene) {
            ApplySceneSwap(std::move(scene));
        } else {
            // When the build fails, the active scene simply goes on.
            Log::Error(error);
        }
    } else if (asyncBuild_) {
        AdvanceAsyncLoad();
    }
}

// ---- finding -----------------------------------------------------------------------------------

SceneObject* Engine::FindWithTag(const std::string& tag) const {
    SceneObject* found = nullptr;
    for (SceneObject* o : activeScene_->Tagged(tag)) {
        // Keeps the earliest match in tree order, so the result does not depend on the order in
        // which Tagged lists the objects.
        if (o->IsActiveInHierarchy() && (!found || Scene::TreeOrderLess(*o, *found))) found = o;
    }
    return found;
}

std::vector<SceneObject*> Engine::FindAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> found;
    for (SceneObject* o : activeScene_->Tagged(tag)) {
        if (o->IsActiveInHierarchy()) found.push_back(o);
    }
    // Sorted as FindWithTag compares, so the first entry is the object that method returns.
    std::sort(found.begin(), found.end(),
              [](SceneObject* a, SceneObject* b) { return Scene::TreeOrderLess(*a, *b); });
    return found;
}

SceneObject* Engine::Find(const std::string& nameOrPath) const {
    // A slash makes it a path. Either way, an inactive object is not returned.
    if (nameOrPath.find('/') != std::string::npos) {
        SceneObject* o = activeScene_->FindPath(nameOrPath);
        return o && o->IsActiveInHierarchy() ? o : nullptr;
    }
    return FindByName(nameOrPath, false);
}

SceneObject* Engine::FindByName(const std::string& name, bool includeInactive) const {
    SceneObject* found = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (!found && o.Name() == name && (includeInactive || o.IsActiveInHierarchy())) found = &o;
    });
    return found;
}

// ---- scenes ------------------------------------------------------------------------------------

bool Engine::LoadScene(const std::string& name) {
    if (index_.FileFor(name).empty()) {
        Log::Error("Scene \"" + name + "\" is not in the scene index.");
        return false;
    }
    // The swap waits for FinishFrame, and a second request in the same frame replaces the first.
    requestedScene_ = name;
    return true;
}

// Reads the file now and spreads the building over later frames. A fault returns null and leaves
// an earlier load running, because that one is replaced after the read succeeds. The engine owns
// the returned object.
const AsyncLoad* Engine::LoadSceneAsync(const std::string& name) {
    auto build = std::make_unique<AsyncBuild>();
    std::string file;
    std::string error = ReadSceneFile(index_, options_.contentDir, name, build->data, file);
    if (!error.empty()) {
        Log::Error(error);
        return nullptr;
    }
    build->scene = std::make_unique<Scene>(SceneNameOf(build->data, name, file));
    build->builder = std::make_unique<SceneBuilder>(*build->scene, file);
    build->rootCount = build->data["objects"].size();
    asyncBuild_ = std::move(build);
    RetireAsyncLoad();
    asyncLoad_ = std::make_unique<AsyncLoad>();
    asyncLoad_->sceneName_ = name;
    return asyncLoad_.get();
}

// Marks a replaced load as done and failed, so code waiting for done_ does not wait forever.
void Engine::RetireAsyncLoad() {
    if (!asyncLoad_) return;
    asyncLoad_->done_ = true;
    asyncLoad_->failed_ = true;
    retiredLoads_.push_back(std::move(asyncLoad_));
}

void Engine::AdvanceAsyncLoad() {
    AsyncBuild& b = *asyncBuild_;
    // One root tree per frame: a loading bar moves, and the frame stays short.
    if (b.nextRoot < b.rootCount) {
        b.builder->Build(b.data["objects"][b.nextRoot], nullptr);
        ++b.nextRoot;
        // Dividing by one more than the root count keeps this under 0.9: with four roots it goes
        // 0.18, 0.36, 0.54, 0.72.
        asyncLoad_->progress_ =
            0.9f * static_cast<float>(b.nextRoot) / static_cast<float>(b.rootCount + 1);
        if (b.nextRoot < b.rootCount) return;
    }
    if (!asyncLoad_->allowActivation) {
        // All roots are built; the scene waits here, looked at once a frame, until activation is
        // allowed.
        asyncLoad_->progress_ = 0.9f;
        return;
    }
    b.builder->Finish();
    for (auto& e : b.builder->Errors()) Log::Error(e);
    asyncLoad_->progress_ = 1.0f;
    asyncLoad_->done_ = true;
    // Moved away before the swap, so a hook of the new scene can begin another load in the empty
    // slot.
    finishedAsyncLoad_ = std::move(asyncLoad_);
    // The scene is taken out first, because b no longer exists after the reset.
    auto scene = std::move(b.scene);
    asyncBuild_.reset();
    ApplySceneSwap(std::move(scene));
}

// Returns null when the file cannot be used; faults in single objects are logged and the scene is
// still returned. It is not live yet, so its scripts get no hooks during the build.
std::unique_ptr<Scene> Engine::BuildScene(const std::string& name, std::string& error) {
    Json data;
    std::string file;
    error = ReadSceneFile(index_, options_.contentDir, name, data, file);
    if (!error.empty()) return nullptr;
    auto scene = std::make_unique<Scene>(SceneNameOf(data, name, file));
    SceneBuilder builder(*scene, file);
    for (auto& object : data["objects"]) builder.Build(object, nullptr);
    builder.Finish();
    for (auto& e : builder.Errors()) Log::Error(e);
    return scene;
}

bool Engine::LoadSceneNow(const std::string& name) {
    std::string error;
    auto scene = BuildScene(name, error);
    if (!scene) {
        Log::Error(error);
        return false;
    }
    // The swap happens inside this call, not at the end of the frame, so pointers into the old
    // scene are dead when it returns.
    ApplySceneSwap(std::move(scene));
    graveyard_.clear();
    componentGraveyard_.clear();
    PruneScriptLists();
    return true;
}

int Engine::AddSceneActivatedHook(std::function<void(const std::string&)> hook) {
    sceneHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}
void Engine::RemoveSceneActivatedHook(int id) {
    std::erase_if(sceneHooks_, [id](auto& entry) { return entry.first == id; });
}

void Engine::DestroyEveryRoot() {
    // Taking one object down may let another go to the top level (a vehicle unregistering lets
    // its camera go): repeat until nothing is left, so every script hears OnDisable and OnDestroy.
    // Eight rounds at most, so scripts that make new objects as they go cannot keep it running.
    for (int pass = 0; pass < 8; ++pass) {
        // A copy, since destroying a root changes the scene's own list.
        std::vector<Transform*> roots = activeScene_->Roots();
        bool any = false;
        for (Transform* root : roots) {
            // The hooks of an earlier root may have destroyed this one; the graveyard still holds
            // it, so it can be asked.
            if (root->Object().IsDestroyed()) continue;
            DestroyNow(&root->Object());
            any = true;
        }
        if (!any) return;
    }
}

// Ends the old scene completely before the new one becomes live. Then come the activation hooks,
// the enlisting of scripts in file order and, last, OnCreate and OnEnable root by root.
void Engine::ApplySceneSwap(std::unique_ptr<Scene> next) {
    DestroyEveryRoot();
    // Destroys queued for the old scene, whatever their delay, are void.
    pendingDestroys_.clear();
    physicsAccumulator_ = 0;
    // Routines of the old scene are gone with their objects; the slots go at the next prune.
    graveyard_.clear();
    componentGraveyard_.clear();
    activeScene_ = std::move(next);
    activeScene_->live_ = true;
    time_.levelLoadTime = time_.gameTime;
    for (size_t i = 0; i < sceneHooks_.size(); ++i) sceneHooks_[i].second(activeScene_->Name());
    std::vector<Transform*> newRoots = activeScene_->Roots();
    std::vector<Ref<SceneObject>> rootRefs;
    for (Transform* r : newRoots) rootRefs.emplace_back(&r->Object());
    // Scripts join the list in creation (file) order before any hook runs.
    std::vector<Ref<SceneObject>> all;
    for (auto& r : rootRefs) CollectSubtree(*r.Get(), all);
    for (auto& r : all) {
        for (auto& c : r.Get()->components_) {
            // Scripts that an activation hook has added to the live scene already have a serial
            // and are passed over.
            if (auto* s = dynamic_cast<Script*>(c.get()); s && s->serial_ == 0) Enlist(*s);
        }
    }
    for (auto& r : rootRefs) {
        // Hooks of an earlier root may have destroyed this one.
        if (SceneObject* o = r.Get()) RefreshLifecycle(*o);
    }
}

// ---- screen ------------------------------------------------------------------------------------

void Engine::SetResolution(int width, int height, bool fullScreen) {
    if (width < 1 || height < 1) {
        Log::Warning("Ignored a request for a " + std::to_string(width) + " by " +
                     std::to_string(height) + " resolution.");
        return;
    }
    screenWidth_ = width;
    screenHeight_ = height;
    fullScreen_ = fullScreen;
}

void Engine::SetNativeScreen(int width, int height) {
    // The native size is kept in options_ as well, while SetResolution changes just the size in
    // use.
    options_.screenWidth = width;
    options_.screenHeight = height;
    screenWidth_ = width;
    screenHeight_ = height;
}

// ---- events ------------------------------------------------------------------------------------

// The scripts on the receiver as it stood when the event came (of those using `hooks`, or all
// when it is 0), re-checked after every callback: a script may switch off or destroy its object.
template <class F>
void Engine::DeliverToObject(SceneObject& receiver, uint32_t hooks, F&& deliver) {
    if (!receiver.IsActiveInHierarchy()) return;
    // A callback may cause another delivery, so each call leases its own list.
    ScratchStack<Ref<Script>>::Lease lease(scriptScratch_);
    std::vector<Ref<Script>>& scripts = lease.List();
    ScriptsOf(receiver, scripts, hooks);
    Ref<SceneObject> self(&receiver);
    for (auto& ref : scripts) {
        SceneObject* o = self.Get();
        // When the receiver is gone or inactive the whole delivery ends; a missing or uncreated
        // script below is merely skipped.
        if (!o || !o->IsActiveInHierarchy()) return;
        Script* s = ref.Get();
        if (!s || !s->HasCreated()) continue;
        deliver(*s);
    }
}

// Passes 0 for the hooks, so each created script on the receiver is called, even one that is not
// enabled.
void Engine::DispatchTriggerEnter(SceneObject& receiver, Collider& other) {
    DeliverToObject(receiver, 0, [&](Script& s) { s.OnTriggerEnter(other); });
}
void Engine::DispatchTriggerExit(SceneObject& receiver, Collider& other) {
    DeliverToObject(receiver, 0, [&](Script& s) { s.OnTriggerExit(other); });
}
void Engine::DispatchCollisionBegin(SceneObject& receiver, const Collision& collision) {
    DeliverToObject(receiver, 0, [&](Script& s) { s.OnCollisionBegin(collision); });
}
void Engine::DispatchWillRender(SceneObject& object, Camera& camera) {
    // Turns away objects without such a script before any list is leased.
    if (!object.AnyScriptUses(kHookWillRender)) return;
    DeliverToObject(object, kHookWillRender, [&](Script& s) {
        // Rendering hooks, unlike the trigger and collision ones, also need the script itself to
        // be enabled.
        if (s.IsEnabled()) s.OnWillRender(camera);
    });
}

}  // namespace furrow
