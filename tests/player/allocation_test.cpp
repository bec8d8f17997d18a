/*
 * Checks that 120 frames of walking and 120 of standing make no allocations.
 */
#include "tests/player/player_world.h"
#include "tests/support/allocation_count.h"

#include <functional>

namespace toni {
namespace {

class PlayerAllocationTest : public testing::PlayerWorld {};

TEST_F(PlayerAllocationTest, WalkingTurningAndStandingFramesAllocateNothing) {
    touch_joystick({0.3f, 0.9f});
    // Frames run outside the count absorb the change of input.
    run_frames(5);
    const long walking = testing::allocations_during([&] { run_frames(120); });
    release_joystick();
    run_frames(5);
    const long standing = testing::allocations_during([&] { run_frames(120); });
    EXPECT_EQ(walking, 0);
    EXPECT_EQ(standing, 0);
    // Guards against a zero counted while the player never moved.
    EXPECT_NE(player->position(), Vec3(0.0f));
}

} // namespace
} // namespace toni
