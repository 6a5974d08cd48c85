// SceneObject: a named thing in a scene with a transform, a tag, a layer, an active flag and
// components.
//
// Objects are owned by their Scene and made through Engine (CreateObject, Instantiate, scene
// files); destroy them through Engine::Destroy. Hold them across frames only as Ref<SceneObject>.
// Switching an object off stops its scripts' per-frame work and routines and hides it, and does
// the same for its whole subtree.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/component.h"
#include "core/handle.h"
#include "core/script_hook.h"
#include "core/transform.h"

namespace furrow {

class Scene;
class Engine;

class SceneObject : public Entity {
public:
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    // Keeps the scene's tag index right.
    void SetTag(std::string tag);
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    bool IsActiveSelf() const { return activeSelf_; }
    // Active itself, every ancestor active, and part of a live scene.
    bool IsActiveInHierarchy() const;
    // Delivers OnCreate / OnEnable / OnDisable to the subtree as its activity changes.
    void SetActive(bool active);

    // True from Engine::Destroy taking effect; the object may still be reachable through raw
    // pointers held within the current call but every Ref to it reads null.
    bool IsDestroyed() const { return destroyed_; }

    Scene* GetScene() const { return scene_; }
    // "Root/Child/Grandchild".
    std::string Path() const;

    // Adds a component of registered type T; on a live active object its OnCreate (and OnEnable)
    // run before this returns.
    template <class T>
    T* AddComponent();
    // Adds a component by registered type name; nullptr when the name is not registered.
    Component* AddComponentByName(const std::string& typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponentByName(const std::string& typeName) const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // A script on it uses one of the hooks (or did: the mask does not shrink when a script goes),
    // so a false answer lets a delivery skip the object without looking at its components.
    bool AnyScriptUses(uint32_t hooks) const { return (scriptHooks_ & hooks) != 0; }

private:
    friend class Scene;
    friend class Engine;
    friend class SceneBuilder;
    SceneObject(Scene& scene, std::string name);
    Component* Attach(std::unique_ptr<Component> component, const TypeInfo* type);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    Scene* scene_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    size_t ownerIndex_ = 0;     // position in Scene's owner list
    size_t tagIndex_ = 0;       // position in the Scene's list of objects with its tag
    uint32_t scriptHooks_ = 0;  // union of its scripts' hooks
};

// Scene: the objects of one loaded scene file (or of a scene being built for a load).
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();

    const std::string& Name() const { return name_; }
    // A live scene is the one being played: its objects receive lifecycle hooks.
    bool IsLive() const { return live_; }
    const std::vector<Transform*>& Roots() const { return roots_; }
    size_t ObjectCount() const { return owned_.size(); }

    // Finds an object by a path from a root ("Canvas/Panel"); nullptr when absent.
    SceneObject* FindPath(std::string_view path) const;
    // Every object of the scene with this tag, active or not, in no particular order (an index:
    // lookups by tag run every frame and must not walk the tree).
    const std::vector<SceneObject*>& Tagged(const std::string& tag) const;
    // Depth-first order of the tree, as a walk from the roots meets the objects.
    static bool TreeOrderLess(const SceneObject& a, const SceneObject& b);

private:
    friend class SceneObject;
    friend class Transform;
    friend class Engine;
    friend class SceneBuilder;
    SceneObject* NewObject(std::string name, Transform* parent);
    // Releases ownership of a destroyed object (and nothing else).
    std::unique_ptr<SceneObject> Release(SceneObject* object);
    void AddTagged(SceneObject& object);
    void RemoveTagged(SceneObject& object);

    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<SceneObject>> owned_;
    std::vector<Transform*> roots_;
    std::unordered_map<std::string, std::vector<SceneObject*>> tagged_;
};

}  // namespace furrow

#include "core/scene_object_inl.h"
