/*
 * Implements the object tree of a scene and the parts of components and scripts that need the
 * engine. A Scene owns its objects in one flat array, while roots, child lists and tag lists hold
 * raw pointers to them. Objects store their own positions in the owner array and in their tag
 * list, so removal needs no search, but these indices must be updated whenever an entry moves.
 * Changes to active or enabled flags and new components are passed on to the current engine, if
 * there is one.
 */
#include "core/scene_object.h"

#include <cassert>

#include "core/engine_internal.h"
#include "core/reflection.h"
#include "core/script.h"

namespace furrow {

SceneObject::SceneObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {}

SceneObject::~SceneObject() {
    // Components go first: their destructors may still look at the object.
    components_.clear();
}

// The order matters: RemoveTagged finds the list through tag_, so it must run while the old tag is
// still set, and AddTagged only after the new one is.
void SceneObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    scene_->RemoveTagged(*this);
    tag_ = std::move(tag);
    scene_->AddTagged(*this);
}

// One inactive ancestor is enough to make the object inactive, whatever its own flag says.
bool SceneObject::IsActiveInHierarchy() const {
    if (destroyed_ || !scene_->IsLive()) return false;
    for (const Transform* t = &transform_; t; t = t->Parent()) {
        if (!t->Object().activeSelf_) return false;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (destroyed_ || activeSelf_ == active) return;
    activeSelf_ = active;
    if (scene_->IsLive() && Engine::HasCurrent()) EngineInternal::Current().RefreshLifecycle(*this);
}

std::string SceneObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.Parent(); t; t = t->Parent())
        path = t->Object().Name() + "/" + path;
    return path;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    assert(type && "component type used before it was registered");
    Component* c = component.get();
    // The back pointer and type are set before the engine is notified, so OnComponentAdded sees a
    // component that knows its object.
    c->object_ = this;
    c->type_ = type;
    components_.push_back(std::move(component));
    if (Engine::HasCurrent()) EngineInternal::Current().OnComponentAdded(*c);
    return c;
}

Component* SceneObject::AddComponentByName(const std::string& typeName) {
    const TypeInfo* type = Reflection::Find(typeName);
    if (!type || !type->create) return nullptr;
    return Attach(type->create(), type);
}

// Uses isInstance where the scene builder compares exact types, and skips destroyed components
// still in the list. The first match in attach order wins.
Component* SceneObject::GetComponentByName(const std::string& typeName) const {
    const TypeInfo* type = Reflection::Find(typeName);
    if (!type) return nullptr;
    for (auto& c : components_) {
        if (!c->destroyed_ && type->isInstance(*c)) return c.get();
    }
    return nullptr;
}

// ---- Scene -------------------------------------------------------------------------------------

Scene::~Scene() {
    // Children before parents does not matter: objects only hold raw pointers to each other.
    owned_.clear();
}

SceneObject* Scene::NewObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* raw = object.get();
    raw->ownerIndex_ = owned_.size();
    owned_.push_back(std::move(object));
    AddTagged(*raw);
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
    } else {
        roots_.push_back(&raw->transform_);
    }
    return raw;
}

// Hands ownership to the caller by moving the last object into the gap. With A, B, C owned,
// releasing A puts C in slot 0 and sets its ownerIndex_ to 0. The parent's child list and the
// roots are not touched here.
std::unique_ptr<SceneObject> Scene::Release(SceneObject* object) {
    size_t index = object->ownerIndex_;
    assert(index < owned_.size() && owned_[index].get() == object);
    RemoveTagged(*object);
    std::unique_ptr<SceneObject> released = std::move(owned_[index]);
    if (index + 1 != owned_.size()) {
        owned_[index] = std::move(owned_.back());
        owned_[index]->ownerIndex_ = index;
    }
    owned_.pop_back();
    return released;
}

void Scene::AddTagged(SceneObject& object) {
    std::vector<SceneObject*>& list = tagged_[object.tag_];
    object.tagIndex_ = list.size();
    list.push_back(&object);
}

// Fills the gap with the last entry, so tag lists do not keep their order. If the object is itself
// last, it is copied onto itself and then popped.
void Scene::RemoveTagged(SceneObject& object) {
    auto it = tagged_.find(object.tag_);
    assert(it != tagged_.end());
    std::vector<SceneObject*>& list = it->second;
    size_t index = object.tagIndex_;
    assert(index < list.size() && list[index] == &object);
    list[index] = list.back();
    list[index]->tagIndex_ = index;
    list.pop_back();
}

// Returns the live list, not a copy: changing a tag or creating an object while iterating can
// alter it.
const std::vector<SceneObject*>& Scene::Tagged(const std::string& tag) const {
    static const std::vector<SceneObject*> none;
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? none : it->second;
}

// Orders objects parent first, then by sibling position. Both must belong to the same scene,
// because two different roots are compared through a's root list.
bool Scene::TreeOrderLess(const SceneObject& a, const SceneObject& b) {
    auto depth = [](const Transform* t) {
        int d = 0;
        for (; t->Parent(); t = t->Parent()) ++d;
        return d;
    };
    const Transform* ta = &a.GetTransform();
    const Transform* tb = &b.GetTransform();
    int da = depth(ta), db = depth(tb);
    // An ancestor comes before everything under it.
    for (; da > db; --da) ta = ta->Parent();
    // After a is lifted to b's depth, meeting here means b is a itself or one of its ancestors, so
    // a does not come first.
    if (ta == tb) return false;
    for (; db > da; --db) tb = tb->Parent();
    if (ta == tb) return true;
    // Both sides climb together until they are siblings; two roots also stop here, since both
    // parents are null.
    while (ta->Parent() != tb->Parent()) {
        ta = ta->Parent();
        tb = tb->Parent();
    }
    const std::vector<Transform*>& siblings =
        ta->Parent() ? ta->Parent()->Children() : a.GetScene()->Roots();
    for (const Transform* t : siblings) {
        if (t == ta) return true;
        if (t == tb) return false;
    }
    return false;
}

// As several roots may share a name, a root without the rest of the path is passed over and the
// next is tried.
SceneObject* Scene::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Transform* root : roots_) {
        if (root->Object().IsDestroyed() || root->Object().Name() != first) continue;
        if (slash == std::string_view::npos) return &root->Object();
        if (Transform* t = root->Find(path.substr(slash + 1))) return &t->Object();
    }
    return nullptr;
}

// ---- Component ---------------------------------------------------------------------------------

Transform& Component::GetTransform() const {
    return object_->GetTransform();
}

const std::string& Component::TypeName() const {
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

// The flag changes before the hook runs, so the hook reads the new state. Setting the same value
// again triggers nothing.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    OnEnabledFlagChanged();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_->IsActiveInHierarchy();
}

// ---- Script ------------------------------------------------------------------------------------

Script::~Script() = default;

void Script::OnEnabledFlagChanged() {
    if (Engine::HasCurrent()) EngineInternal::Current().RefreshScript(*this);
}

RoutineHandle Script::StartRoutine(Routine routine) {
    return Engine::Current().StartRoutine(*this, std::move(routine));
}
void Script::StopRoutine(RoutineHandle handle) {
    Engine::Current().StopRoutine(handle);
}
void Script::StopAllRoutines() {
    Engine::Current().StopRoutinesOf(*this);
}

}  // namespace furrow
