// Component: a piece of behaviour or data attached to one SceneObject.
//
// Components are owned by their object and created through SceneObject::AddComponent (or from
// scene data). Every component type registers with the reflection registry (core/reflection.h),
// which gives its type name. Scripts (core/script.h) are the components the frame calls.
#pragma once
#include <string>

#include "core/handle.h"

namespace furrow {

class SceneObject;
class Transform;
struct TypeInfo;

class Component : public Entity {
public:
    ~Component() override = default;

    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;
    // The registered type; nullptr only for types never registered (a programmer error).
    const TypeInfo* Type() const { return type_; }
    const std::string& TypeName() const;

    // The enabled flag of this component alone; see IsActiveAndEnabled for the effective state.
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Called after a registered field was written through reflection (scene data, the sim's
    // `set`); code that writes fields directly calls it itself where a component asks for it.
    virtual void OnFieldsChanged() {}

protected:
    Component() = default;
    // Called when the effective enabled state may have changed; scripts deliver their hooks.
    virtual void OnEnabledFlagChanged() {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class SceneBuilder;
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool destroyed_ = false;
};

}  // namespace furrow
