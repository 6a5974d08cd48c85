// Event: a small multicast event (the package's change-camera, look-back, player-collision and
// camera-spawned events).
//
// Every handler has an owner, the script (or other entity) whose state it touches. Once the owner
// is destroyed the handler never runs again and is dropped, so a subscriber that is freed without
// removing its handler cannot be called back. Add returns an id for Remove, which subscribers
// still call when they stop listening (on disable).
//
// Handlers run in the order added, synchronously, inside Raise. A handler may add or remove
// handlers (itself included) or destroy owners while the event is being raised: removed ones and
// those of destroyed owners are skipped at once, added ones first see the next Raise. Nothing
// allocates in Raise. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/handle.h"

namespace furrow::vehicle {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(const Entity& owner, Handler handler) {
        // Handlers of destroyed owners would otherwise pile up on an event that is seldom raised.
        if (raising_ == 0) std::erase_if(handlers_, [](const Entry& e) { return !IsLive(e); });
        int id = nextId_++;
        handlers_.push_back({id, Ref<Entity>::FromRawId(owner.Id()),
                             std::make_shared<Handler>(std::move(handler))});
        return id;
    }
    void Remove(int id) {
        for (size_t i = 0; i < handlers_.size(); ++i) {
            if (handlers_[i].id != id) continue;
            if (raising_ > 0) {
                Drop(handlers_[i]);
            } else {
                handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
    bool HasHandlers() const { return Count() > 0; }
    int Count() const {
        int n = 0;
        for (auto& h : handlers_) n += IsLive(h) ? 1 : 0;
        return n;
    }
    void Raise(Args... args) {
        ++raising_;
        const size_t count = handlers_.size();
        for (size_t i = 0; i < count && i < handlers_.size(); ++i) {
            if (handlers_[i].id == 0) continue;
            if (!IsLive(handlers_[i])) {
                Drop(handlers_[i]);
                continue;
            }
            // A second reference keeps the handler alive: it may remove itself, and the list may
            // grow while it runs.
            std::shared_ptr<Handler> h = handlers_[i].fn;
            (*h)(args...);
        }
        if (--raising_ == 0 && dirty_) {
            std::erase_if(handlers_, [](const Entry& e) { return e.id == 0; });
            dirty_ = false;
        }
    }
    void Clear() {
        if (raising_ > 0) {
            for (auto& h : handlers_) Drop(h);
        } else {
            handlers_.clear();
        }
    }

private:
    struct Entry {
        int id;
        Ref<Entity> owner;
        std::shared_ptr<Handler> fn;
    };
    static bool IsLive(const Entry& e) { return e.id != 0 && e.owner.IsValid(); }
    // Marks an entry for removal once the outermost Raise is done.
    void Drop(Entry& e) {
        e.id = 0;
        dirty_ = true;
    }

    std::vector<Entry> handlers_;
    int nextId_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace furrow::vehicle
