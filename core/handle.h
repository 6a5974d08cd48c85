// Weak handles to engine-owned things (scene objects, components).
//
// A handle is an index into one process-wide slot table plus the generation of that slot; a slot's
// generation changes when its owner is destroyed, so a stale handle reads as null. Zero is "none".
// Handles are cheap to copy and safe to hold across frames, in routines and in callbacks.
#pragma once
#include <cstdint>
#include <type_traits>

namespace furrow {

class Entity;

namespace detail {
// Slot table: Register gives a live entity its id, Unregister retires it.
uint64_t RegisterEntity(Entity* entity);
void UnregisterEntity(uint64_t id);
Entity* LookupEntity(uint64_t id);
}  // namespace detail

// Base of everything a handle can name. The id is fixed for the entity's life.
class Entity {
public:
    Entity() : id_(detail::RegisterEntity(this)) {}
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() { Retire(); }

    uint64_t Id() const { return id_; }
    // True once destroyed; from then on every handle to it reads as null.
    bool IsRetired() const { return retired_; }

protected:
    friend class Engine;
    // Invalidates every handle at once (the object itself may live on until freed).
    void Retire() {
        if (!retired_) {
            retired_ = true;
            detail::UnregisterEntity(id_);
        }
    }

private:
    uint64_t id_;
    bool retired_ = false;
};

// A weak reference to a T (SceneObject or a component type).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Entity*>(target)->Id() : 0) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : id_(other.RawId()) {}

    // The target, or nullptr when none was set or it was destroyed.
    T* Get() const {
        if (id_ == 0) return nullptr;
        return static_cast<T*>(detail::LookupEntity(id_));
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsValid() const { return Get() != nullptr; }
    uint64_t RawId() const { return id_; }
    bool operator==(const Ref& other) const { return id_ == other.id_; }

    // For handles built from a raw id that is known to name a T (reflection uses this).
    static Ref FromRawId(uint64_t id) {
        Ref r;
        r.id_ = id;
        return r;
    }

private:
    uint64_t id_ = 0;
};

}  // namespace furrow
