/*
 * Compares the collider pairs found in a step with those of the step before and writes the
 * differences as events. found() collects, and end_step() sorts, merges and reports, then makes
 * the result the new last step. The same pairs live in two lists, current_ by key for matching and
 * sequence_ by first discovery for event order, linked by seq, so whatever changes one must change
 * the other.
 */
#include "platform/physics/pair_tracker.h"

#include <algorithm>

namespace toni {

namespace {
using K = ContactEvent::Kind;

bool has_serial(uint64_t key, uint32_t serial) {
    return static_cast<uint32_t>(key >> 32) == serial || static_cast<uint32_t>(key) == serial;
}
} // namespace

void PairTracker::found(uint32_t serial_a, uint32_t slot_a, uint32_t serial_b, uint32_t slot_b,
                        bool trigger) {
    // Serials 7 and 3 give the key 0x0000000300000007 whichever comes first; the slots keep the
    // caller's order.
    const uint64_t lo = std::min(serial_a, serial_b), hi = std::max(serial_a, serial_b);
    found_.push_back({(lo << 32) | hi, slot_a, slot_b, trigger, 0});
}

void PairTracker::end_step(std::vector<Event>& out) {
    // unique() drops only neighbours, so the sort must precede it, and the merge below relies on
    // sorted keys without repeats.
    std::sort(found_.begin(), found_.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                 found_.end());

    // Match last step's pairs with this step's, both by key. Pairs new in this step come in key
    // order, which is also the order they are found in from now on.
    for (Sequenced& s : sequence_) s.stays = false;
    next_.clear();
    fresh_.clear();
    // With keys 1 and 4 from the last step and 4 and 6 from this one, 1 is gone, 4 stays and 6 is
    // fresh.
    size_t i = 0, j = 0;
    while (i < current_.size() || j < found_.size()) {
        if (j == found_.size() || (i < current_.size() && current_[i].key < found_[j].key)) {
            ++i; // gone: its place in the sequence stays unmarked
        } else if (i == current_.size() || found_[j].key < current_[i].key) {
            fresh_.push_back(static_cast<uint32_t>(next_.size()));
            next_.push_back(found_[j++]);
        } else {
            Sequenced& s = sequence_[current_[i].seq];
            s.stays = true;
            s.at = static_cast<uint32_t>(next_.size());
            // The old record is carried on, so a pair keeps the slots and trigger flag it was
            // first found with.
            next_.push_back(current_[i]);
            ++i;
            ++j;
        }
    }

    out.clear();
    for (const bool trigger : {true, false}) {
        const K exit = trigger ? K::trigger_exit : K::collision_exit;
        const K enter = trigger ? K::trigger_enter : K::collision_enter;
        const K stay = trigger ? K::trigger_stay : K::collision_stay;
        for (const Sequenced& s : sequence_)
            if (s.trigger == trigger && !s.stays) out.push_back({exit, s.a, s.b});
        for (const uint32_t f : fresh_)
            if (next_[f].trigger == trigger) out.push_back({enter, next_[f].a, next_[f].b});
        for (const Sequenced& s : sequence_)
            if (s.trigger == trigger && s.stays) out.push_back({stay, s.a, s.b});
        // A new pair gets a stay in the same step as its enter, after the stays of older pairs.
        for (const uint32_t f : fresh_)
            if (next_[f].trigger == trigger) out.push_back({stay, next_[f].a, next_[f].b});
    }

    // Survivors close up in their old order and fresh pairs follow, so every seq is written anew.
    next_sequence_.clear();
    for (const Sequenced& s : sequence_)
        if (s.stays) {
            next_[s.at].seq = static_cast<uint32_t>(next_sequence_.size());
            next_sequence_.push_back(s);
        }
    for (const uint32_t f : fresh_) {
        Pair& p = next_[f];
        p.seq = static_cast<uint32_t>(next_sequence_.size());
        next_sequence_.push_back({p.key, p.a, p.b, p.trigger, false, 0});
    }
    sequence_.swap(next_sequence_);
    current_.swap(next_);
}

void PairTracker::forget(uint32_t serial) {
    std::erase_if(current_, [serial](const Pair& p) { return has_serial(p.key, serial); });
    std::erase_if(sequence_, [serial](const Sequenced& s) { return has_serial(s.key, serial); });
    for (size_t s = 0; s < sequence_.size(); ++s) {
        // Places shifted with the erasure. Both lists lost the same keys and current_ is still
        // sorted, so the search lands on the pair itself.
        const auto at = std::lower_bound(current_.begin(), current_.end(), sequence_[s].key,
                                         [](const Pair& p, uint64_t key) { return p.key < key; });
        at->seq = static_cast<uint32_t>(s);
    }
}

} // namespace toni
