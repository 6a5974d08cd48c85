// Engine: the scene, the frame and everything a script reaches through the static facades
// (Time, Input, SceneManager, Screen, Application, the store).
//
// One frame (RunFrame), one thread:
//   1. input (frame-begin hooks: window poll, ads service), InputState::BeginFrame, then the
//      text field holding the keyboard takes its typing (TextField::RunKeyboard)
//   2. time: Δ = min(unscaled, 1/3 s) × scale; game time += Δ
//   3. OnStart of every enabled script not started yet, in creation order
//   4. physics: accumulator += Δ; while it holds a fixed step (at most 8 steps): every
//      OnPhysicsStep, one world step, then trigger and collision events (time scale 0: no step)
//   5. OnFrame in creation order (OnStart first for a script enabled or created earlier this
//      frame that has not started)
//   6. routines whose frame or seconds wait is over resume
//   7. OnAfterFrame
//   8. render (cameras by depth, OnWillRender just before a camera draws the object), UI on top
//   9. routines waiting for the end of the frame resume
//  10. pending destroys take effect; then a requested scene load replaces the scene
// Each pass visits only the scripts that use its hook (core/script_hook.h); a script not started
// yet is visited by steps 3 and 5 whatever its hooks, so that it starts where the order above
// says. Passes iterate a snapshot of their list and skip anything destroyed or switched off
// earlier in the same pass; structural changes made mid-pass are safe.
//
// This is the face game code sees. The lifecycle and event plumbing that core and the backends
// call into sits behind core/engine_internal.h.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/prefs.h"
#include "core/routine.h"
#include "core/scene_file.h"
#include "core/scene_object.h"
#include "core/scratch_stack.h"
#include "core/time.h"

namespace furrow {

class Script;
class Collider;
struct Collision;
class Camera;

// The physics world behind RigidBody and colliders; one Step per fixed step, after which it
// dispatches its events through EngineInternal (core/engine_internal.h).
class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    virtual void Step(float seconds) = 0;
};

// Draws the live scene (step 8). The null renderer draws nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render() = 0;
};

// A non-blocking scene load: the new scene is built a few objects per frame, then replaces the
// active one at the end of the frame in which it completes.
class AsyncLoad {
public:
    // While false, a fully built scene waits (progress 0.9) instead of replacing the active one;
    // setting it true lets it in at the end of that frame.
    bool allowActivation = true;

    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    const std::string& SceneName() const { return sceneName_; }

private:
    friend class Engine;
    std::string sceneName_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

struct EngineOptions {
    std::string contentDir;  // holds scenes/ and templates/
    int screenWidth = 1080;  // native screen size
    int screenHeight = 2340;
    bool developerMode = false;
};

class Engine {
public:
    Engine(EngineOptions options, std::unique_ptr<Prefs> prefs);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the static facades talk to (the most recently constructed live one).
    static Engine& Current();
    static bool HasCurrent();
    // Unique for the life of the process, never reused: something that outlives an engine tells
    // a new one from the old by this, even when it sits at the same address.
    uint64_t Id() const { return id_; }

    void RunFrame(float unscaledSeconds);

    // ---- backends and hooks
    void SetPhysics(PhysicsBackend* physics) { physics_ = physics; }
    void SetRenderer(RenderBackend* renderer) { renderer_ = renderer; }
    // Whether a renderer draws (and so empties the immediate-draw queue) at step 8.
    bool HasRenderer() const { return renderer_ != nullptr; }
    // Called at step 1 of every frame with the unscaled frame time, before input is applied.
    int AddFrameBeginHook(std::function<void(float)> hook);
    void RemoveFrameBeginHook(int id);

    // ---- objects
    // A new empty object in the active scene, active, under `parent` (or a root).
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of the template at its own placement / at a world position and rotation;
    // OnCreate and OnEnable of its scripts run inside the call. nullptr (logged) on bad data.
    SceneObject* Instantiate(const Template& source, Transform* parent = nullptr);
    SceneObject* Instantiate(const Template& source, Vec3 position, Quat rotation,
                             Transform* parent = nullptr);
    // Destroys at the end of this frame, or after `delaySeconds` of game time.
    void Destroy(SceneObject* object, float delaySeconds = 0);
    void Destroy(Component* component, float delaySeconds = 0);
    // Destroys at once: OnDisable and OnDestroy run inside the call, every Ref reads null after it.
    void DestroyNow(SceneObject* object);
    void DestroyNow(Component* component);

    // ---- finding
    // First active object with the tag, in hierarchy order.
    SceneObject* FindWithTag(const std::string& tag) const;
    std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
    // By path from a root ("Canvas/Panel") or, for a plain name, the first active object so named.
    SceneObject* Find(const std::string& nameOrPath) const;
    // Any object (active or not) with this name, in hierarchy order.
    SceneObject* FindByName(const std::string& name, bool includeInactive = true) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // Every object of the live scene, active or not, in hierarchy order (pre-order) as it stood
    // when the walk began. `visit` may create, move, switch off or destroy objects: one destroyed
    // before its turn is not visited, a moved one is visited once, in its old place, and one
    // created during the walk is not visited. Walks may nest. Allocates nothing in steady state
    // (finds run every frame).
    template <class F>
    void ForEachObject(F&& visit) const;

    // ---- scenes
    // Requests the scene by name (aliases of the index included); it replaces the active scene at
    // the end of the frame. Returns false (logged) for a name the index does not know.
    bool LoadScene(const std::string& name);
    // Starts a non-blocking load; nullptr for an unknown name. The pointer stays valid until the
    // load is done and one more frame has run.
    const AsyncLoad* LoadSceneAsync(const std::string& name);
    // The non-blocking load in progress, if any; look it up each frame rather than keeping it,
    // as any other scene request ends it.
    AsyncLoad* CurrentAsyncLoad() { return asyncLoad_.get(); }
    // Builds and activates a scene at once (between frames; used at start-up and by tests).
    bool LoadSceneNow(const std::string& name);
    Scene& ActiveScene() { return *activeScene_; }
    const std::string& ActiveSceneName() const { return activeScene_->Name(); }
    SceneIndex& Index() { return index_; }
    const EngineOptions& Options() const { return options_; }

    // ---- state
    const TimeState& TimeData() const { return time_; }
    InputState& InputData() { return input_; }
    Prefs& Store() { return *prefs_; }
    void SetDeveloperMode(bool on) { options_.developerMode = on; }

    // Screen: native size, and the current render resolution (what SetResolution asked for).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetResolution(int width, int height, bool fullScreen);
    bool FullScreen() const { return fullScreen_; }
    void SetNativeScreen(int width, int height);

    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Called with the scene's name whenever a scene becomes active (before its OnCreate hooks).
    int AddSceneActivatedHook(std::function<void(const std::string&)> hook);
    void RemoveSceneActivatedHook(int id);

    // ---- routines (used by Script)
    RoutineHandle StartRoutine(Script& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Script& owner);
    size_t RoutineCount() const;

private:
    friend class EngineInternal;
    // Where RunFrame is (the steps above); Idle between frames.
    enum class Stage {
        Idle,
        Input,
        Time,
        Starts,
        Physics,
        Frame,
        Routines,
        AfterFrame,
        Render,
        EndOfFrame,
        Finish
    };
    struct RoutineSlot;

    // Plumbing, reached through EngineInternal.
    void OnComponentAdded(Component& component);
    void RefreshLifecycle(SceneObject& root);
    void RefreshScript(Script& script);

    void DispatchTriggerEnter(SceneObject& receiver, Collider& other);
    void DispatchTriggerExit(SceneObject& receiver, Collider& other);
    void DispatchCollisionBegin(SceneObject& receiver, const Collision& collision);
    void DispatchWillRender(SceneObject& object, Camera& camera);

    void RunStarts();
    void RunPhysics();
    void RunFrameHooks();
    void RunAfterFrameHooks();
    void ResumeRoutines(bool endOfFrame);
    // Runs a routine to its next wait and schedules that wait (or retires it when it ended).
    void Resume(RoutineSlot& slot);
    // Ends a routine: at once, or when it next yields if it is running now.
    static void Kill(RoutineSlot& slot);
    // Both Instantiate calls: with `placement`, the root is moved there before any hook runs.
    SceneObject* InstantiateAt(const Template& source, Transform* parent,
                               const std::pair<Vec3, Quat>* placement);
    void FinishFrame();
    void DestroyEveryRoot();
    void ApplySceneSwap(std::unique_ptr<Scene> next);
    std::unique_ptr<Scene> BuildScene(const std::string& name, std::string& error);
    void AdvanceAsyncLoad();
    void DestroyObjectTree(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void CancelRoutinesOfObject(const SceneObject& object);
    static void CollectSubtree(SceneObject& root, std::vector<Ref<SceneObject>>& out);
    // Gives a new script its place in creation order and in the lists of the passes it uses.
    void Enlist(Script& script);
    void PruneScriptLists();
    void Snapshot(const std::vector<Ref<Script>>& list);
    void Start(Script& script);
    template <class F>
    void DeliverToObject(SceneObject& receiver, uint32_t hooks, F&& deliver);
    void PumpDelayedDestroys();

    EngineOptions options_;
    std::unique_ptr<Prefs> prefs_;
    SceneIndex index_;
    std::unique_ptr<Scene> activeScene_;
    TimeState time_;
    InputState input_;
    PhysicsBackend* physics_ = nullptr;
    RenderBackend* renderer_ = nullptr;
    float physicsAccumulator_ = 0;
    int screenWidth_;
    int screenHeight_;
    bool fullScreen_ = true;
    bool quitRequested_ = false;

    std::vector<std::pair<int, std::function<void(float)>>> frameBeginHooks_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> sceneHooks_;
    int suppressLifecycle_ = 0;
    // Lists reused by the walks that run every frame (finds, lifecycle refreshes, deliveries).
    mutable ScratchStack<Ref<SceneObject>> objectScratch_;
    ScratchStack<Ref<Script>> scriptScratch_;
    int nextHookId_ = 1;

    // The scripts each pass visits, in creation order; entries that no longer belong are pruned
    // at the end of the frame.
    std::vector<Ref<Script>> startList_;       // not started yet, using any frame-pass hook
    std::vector<Ref<Script>> frameList_;       // OnFrame users, and every script of startList_
    std::vector<Ref<Script>> afterFrameList_;  // OnAfterFrame users
    std::vector<Ref<Script>> physicsList_;     // OnPhysicsStep users
    std::vector<Ref<Script>> snapshot_;        // reused by the passes
    uint64_t nextScriptSerial_ = 1;

    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::vector<RoutineSlot*> routineSnapshot_;
    uint64_t nextRoutineId_ = 1;
    int resumePhase_ = 0;  // 1 while the frame-wait pass runs, 2 after step 9 started

    struct PendingDestroy {
        Ref<SceneObject> object;
        Ref<Component> component;
        double atGameTime;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;

    std::string requestedScene_;
    std::unique_ptr<AsyncLoad> asyncLoad_;
    std::unique_ptr<AsyncLoad> finishedAsyncLoad_;
    // Loads given up for a newer load or a plain scene change: their holders' pointers stay valid
    // (done, failed) through the next whole frame, then go (retired this frame / in the last one).
    std::vector<std::unique_ptr<AsyncLoad>> retiredLoads_, retiredLoadsOld_;
    void RetireAsyncLoad();
    struct AsyncBuild;
    std::unique_ptr<AsyncBuild> asyncBuild_;
    uint64_t id_;
    Stage stage_ = Stage::Idle;
};

template <class F>
void Engine::ForEachObject(F&& visit) const {
    // A snapshot of handles: the live tree may change under the visitor, the snapshot does not.
    ScratchStack<Ref<SceneObject>>::Lease lease(objectScratch_);
    std::vector<Ref<SceneObject>>& objects = lease.List();
    for (Transform* root : activeScene_->Roots()) CollectSubtree(root->Object(), objects);
    for (const Ref<SceneObject>& ref : objects) {
        SceneObject* o = ref.Get();
        if (o && !o->IsDestroyed()) visit(*o);
    }
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (found || (!includeInactive && !o.IsActiveInHierarchy())) return;
        if (T* c = o.GetComponent<T>()) found = c;
    });
    return found;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    ForEachObject([&](SceneObject& o) {
        if (!includeInactive && !o.IsActiveInHierarchy()) return;
        for (T* c : o.GetComponents<T>()) found.push_back(c);
    });
    return found;
}

}  // namespace furrow
