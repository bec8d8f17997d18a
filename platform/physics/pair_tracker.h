#pragma once

#include "platform/physics/physics_world.h"

#include <cstdint>
#include <vector>

namespace toni {

// Remembers which collider pairs touched in the last step and turns the next step's findings
// into exit, enter and stay events. Colliders are named by a creation serial (unique for the
// world's life, used for identity and order) and a slot (handed back in events).
class PairTracker {
public:
    struct Event {
        ContactEvent::Kind kind;
        uint32_t a; // slots; for trigger pairs `a` is a trigger
        uint32_t b;
    };

    // Starts collecting the pairs of one step.
    void begin_step() { found_.clear(); }
    // A pair seen touching in this step; the same pair may be reported many times.
    void found(uint32_t serial_a, uint32_t slot_a, uint32_t serial_b, uint32_t slot_b,
               bool trigger);
    // Compares this step's pairs with the last step's. `out` is overwritten with, in order:
    // trigger exits, enters, stays, then collision exits, enters, stays; each group in the
    // order the pairs were first found, and pairs new in the same step by the creation order
    // of their colliders.
    void end_step(std::vector<Event>& out);
    // Drops every pair of that collider without an event (it was disabled or removed).
    void forget(uint32_t serial);

    size_t pair_count() const { return current_.size(); }

private:
    struct Pair {
        uint64_t key; // lower serial in the high half: identity and order of new pairs
        uint32_t a, b;
        bool trigger;
        uint32_t seq; // its place in sequence_
    };
    // A current pair in the order it was first found, which is the order of its events.
    struct Sequenced {
        uint64_t key;
        uint32_t a, b;
        bool trigger;
        bool stays;  // found again in the step being ended
        uint32_t at; // where it stays: its place in next_
    };

    std::vector<Pair> current_; // sorted by key
    std::vector<Pair> found_;
    std::vector<Pair> next_;
    std::vector<Sequenced> sequence_, next_sequence_;
    std::vector<uint32_t> fresh_; // places in next_ of the pairs new in this step, by key
};

} // namespace toni
