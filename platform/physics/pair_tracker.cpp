#include "platform/physics/pair_tracker.h"

#include <algorithm>

namespace toni {

namespace {
enum Phase { k_exit = 0, k_enter = 1, k_stay = 2 };

ContactEvent::Kind kind_of(bool trigger, int phase) {
    using K = ContactEvent::Kind;
    if (trigger)
        return phase == k_exit    ? K::trigger_exit
               : phase == k_enter ? K::trigger_enter
                                  : K::trigger_stay;
    return phase == k_exit    ? K::collision_exit
           : phase == k_enter ? K::collision_enter
                              : K::collision_stay;
}
} // namespace

void PairTracker::found(uint32_t serial_a, uint32_t slot_a, uint32_t serial_b, uint32_t slot_b,
                        bool trigger) {
    const uint64_t lo = std::min(serial_a, serial_b), hi = std::max(serial_a, serial_b);
    found_.push_back({(lo << 32) | hi, 0, slot_a, slot_b, serial_a, serial_b, trigger});
}

void PairTracker::emit(const Pair& pair, int phase) {
    // Orders fit in 60 bits for any run of this game; the group goes above them.
    const uint64_t group = (pair.trigger ? 0 : 3) + static_cast<uint64_t>(phase);
    pending_.push_back(
        {(group << 60) | pair.order, {kind_of(pair.trigger, phase), pair.a, pair.b}});
}

void PairTracker::end_step(std::vector<Event>& out) {
    std::sort(found_.begin(), found_.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                 found_.end());

    pending_.clear();
    next_.clear();
    size_t i = 0, j = 0;
    while (i < current_.size() || j < found_.size()) {
        if (j == found_.size() || (i < current_.size() && current_[i].key < found_[j].key)) {
            emit(current_[i++], k_exit);
        } else if (i == current_.size() || found_[j].key < current_[i].key) {
            Pair fresh = found_[j++];
            fresh.order = next_order_++;
            emit(fresh, k_enter);
            emit(fresh, k_stay);
            next_.push_back(fresh);
        } else {
            emit(current_[i], k_stay);
            next_.push_back(current_[i]);
            ++i;
            ++j;
        }
    }
    current_.swap(next_);

    std::sort(pending_.begin(), pending_.end(),
              [](const Pending& x, const Pending& y) { return x.rank < y.rank; });
    out.clear();
    for (const Pending& p : pending_) out.push_back(p.event);
}

void PairTracker::forget(uint32_t serial) {
    std::erase_if(current_,
                  [serial](const Pair& p) { return p.serial_a == serial || p.serial_b == serial; });
}

} // namespace toni
