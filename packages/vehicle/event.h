// Event: a small multicast event (the package's change-camera, look-back, player-collision
// and camera-spawned events).
//
// Add returns an id for Remove. Handlers run in the order added, synchronously, inside Raise.
// A handler may add or remove handlers (itself included) while the event is being raised:
// removed ones are skipped at once, added ones first see the next Raise. Nothing allocates in
// Raise. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace furrow::vehicle {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        int id = nextId_++;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }
    void Remove(int id) {
        for (size_t i = 0; i < handlers_.size(); ++i) {
            if (handlers_[i].id != id) continue;
            if (raising_ > 0) {
                handlers_[i].id = 0;  // compacted once the outermost Raise is done
                dirty_ = true;
            } else {
                handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
    bool HasHandlers() const {
        for (auto& h : handlers_) {
            if (h.id != 0) return true;
        }
        return false;
    }
    int Count() const {
        int n = 0;
        for (auto& h : handlers_) n += h.id != 0 ? 1 : 0;
        return n;
    }
    void Raise(Args... args) {
        ++raising_;
        const size_t count = handlers_.size();
        for (size_t i = 0; i < count && i < handlers_.size(); ++i) {
            if (handlers_[i].id == 0) continue;
            // Held by a second owner: the handler may remove itself, and the list may grow while
            // it runs.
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
            for (auto& h : handlers_) h.id = 0;
            dirty_ = true;
        } else {
            handlers_.clear();
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace furrow::vehicle
