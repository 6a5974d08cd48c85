// ScratchStack: reusable lists for walks that may nest (a hook called from one walk starts
// another). Each nesting depth has its own list, kept with its capacity between walks, so a walk
// in steady state allocates nothing; a deque keeps the outer lists in place while a nested walk
// adds a depth.
//
//   ScratchStack<Ref<SceneObject>>::Lease lease(stack);
//   std::vector<Ref<SceneObject>>& list = lease.List();  // empty; this walk's until the lease ends
#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace furrow {

template <class T>
class ScratchStack {
public:
    class Lease {
    public:
        explicit Lease(ScratchStack& stack) : stack_(stack) {
            if (stack.depth_ == stack.lists_.size()) stack.lists_.emplace_back();
            list_ = &stack.lists_[stack.depth_++];
            list_->clear();
        }
        ~Lease() {
            list_->clear();
            --stack_.depth_;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& List() const { return *list_; }

    private:
        ScratchStack& stack_;
        std::vector<T>* list_;
    };

private:
    std::deque<std::vector<T>> lists_;
    size_t depth_ = 0;
};

}  // namespace furrow
