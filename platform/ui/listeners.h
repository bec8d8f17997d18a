#pragma once

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace toni {

// The listeners code adds to one UI event, called in the order added. A copy starts empty: the
// listeners belong to the code that added them, not to the component's scene data.
template <class... Args>
class Listeners {
public:
    using Fn = std::function<void(Args...)>;

    Listeners() = default;
    Listeners(const Listeners&) {}
    Listeners& operator=(const Listeners&) = delete;

    // The id removes it again.
    int add(Fn fn) {
        entries_.push_back({next_id_, std::move(fn), false});
        return next_id_++;
    }
    // A listener removed while the event is being delivered is not called any more.
    bool remove(int id) {
        for (auto& e : entries_)
            if (e.id == id && !e.removed) {
                e.removed = true;
                compact();
                return true;
            }
        return false;
    }
    void clear() {
        for (auto& e : entries_) e.removed = true;
        compact();
    }
    size_t size() const {
        size_t n = 0;
        for (auto& e : entries_) n += e.removed ? 0 : 1;
        return n;
    }

    // Calls every listener present when the call began. A failing one writes one error line
    // naming the object and the event, and the rest still run.
    void call(const SceneObject& owner, const char* event, Args... args) {
        ++calling_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            Entry& e = entries_[i]; // a deque keeps its elements in place while listeners add more
            if (e.removed) continue;
            try {
                e.fn(args...);
            } catch (const std::exception& x) {
                log_error(std::string(event) + " listener failed on '" + owner.name() +
                          "': " + x.what());
            }
        }
        --calling_;
        compact();
    }

private:
    struct Entry {
        int id;
        Fn fn;
        bool removed;
    };

    // Removed entries stay in place while a call runs (one may be the running listener).
    void compact() {
        if (calling_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }

    std::deque<Entry> entries_;
    int next_id_ = 1;
    int calling_ = 0;
};

} // namespace toni
