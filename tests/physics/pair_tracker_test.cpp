/*
 * Feeds PairTracker hand-written lists of touching collider pairs, one list per step, and compares
 * the events it returns, as text, in exact order. The tracker remembers pairs between steps, so
 * the calls to run within a test form a sequence and each expectation depends on those before it.
 * The third number of a pair is 1 for a trigger and 0 for a collision.
 */
#include "platform/physics/pair_tracker.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni {
namespace {

// Serial and slot are the same number here; events print as "<kind> a b".
std::vector<std::string> run(PairTracker& t, std::initializer_list<std::array<int, 3>> pairs) {
    // Indexed by the event kind's number, so the order must match that of the enum.
    static const char* const kinds[] = {"enter", "stay", "exit", "c_enter", "c_stay", "c_exit"};
    t.begin_step();
    for (const auto& [a, b, trigger] : pairs)
        t.found(static_cast<uint32_t>(a), static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                static_cast<uint32_t>(b), trigger != 0);
    std::vector<PairTracker::Event> events;
    t.end_step(events);
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " + std::to_string(e.a) +
                      " " + std::to_string(e.b));
    return out;
}

using Lines = std::vector<std::string>;

TEST(PairTracker, NewPairGetsEnterAndStayThenStaysOncePerStepThenExit) {
    PairTracker t;
    // The pair is found three times, once the other way round, yet yields a single enter and stay
    // with the lower number first.
    EXPECT_EQ(run(t, {{1, 2, 1}, {1, 2, 1}, {2, 1, 1}}), (Lines{"enter 1 2", "stay 1 2"}));
    EXPECT_EQ(run(t, {{1, 2, 1}}), (Lines{"stay 1 2"}));
    EXPECT_EQ(run(t, {}), (Lines{"exit 1 2"}));
    // The exit was given in the step before; a pair that has ended yields nothing more.
    EXPECT_EQ(run(t, {}), Lines{});
}

TEST(PairTracker, ExitsThenEntersThenStaysThenCollisions) {
    PairTracker t;
    run(t, {{1, 2, 1}, {3, 4, 0}, {5, 6, 1}});
    // Only 1 2 is missing from this step, so it alone exits. The new 9 10 enters before the older
    // 3 4 stays, because events are grouped by kind first.
    EXPECT_EQ(run(t, {{3, 4, 0}, {5, 6, 1}, {7, 8, 1}, {9, 10, 0}}),
              (Lines{"exit 1 2", "enter 7 8", "stay 5 6", "stay 7 8", "c_enter 9 10", "c_stay 3 4",
                     "c_stay 9 10"}));
}

TEST(PairTracker, PairsKeepTheOrderTheyWereFirstFoundIn) {
    PairTracker t;
    run(t, {{5, 6, 1}});
    run(t, {{5, 6, 1}, {1, 2, 1}}); // found later, though its colliders are older
    EXPECT_EQ(run(t, {{1, 2, 1}, {5, 6, 1}}), (Lines{"stay 5 6", "stay 1 2"}));
    // Pairs new in the same step follow their colliders' creation order.
    EXPECT_EQ(run(t, {{1, 2, 1}, {5, 6, 1}, {4, 9, 1}, {3, 7, 1}}),
              (Lines{"enter 3 7", "enter 4 9", "stay 5 6", "stay 1 2", "stay 3 7", "stay 4 9"}));
}

TEST(PairTracker, ForgottenColliderEndsItsPairsSilentlyAndReturnsWithAnEnter) {
    PairTracker t;
    run(t, {{1, 2, 1}, {1, 3, 1}, {4, 5, 1}});
    // Collider 1 is in two of the three pairs, so one remains, and the next step shows no exit for
    // the other two.
    t.forget(1);
    EXPECT_EQ(t.pair_count(), 1u);
    EXPECT_EQ(run(t, {{4, 5, 1}}), (Lines{"stay 4 5"}));
    // The returning pair counts as newly found: its stay now follows that of 4 5, although it was
    // once first.
    EXPECT_EQ(run(t, {{1, 2, 1}, {4, 5, 1}}), (Lines{"enter 1 2", "stay 4 5", "stay 1 2"}));
}

} // namespace
} // namespace toni
