#include "game/state/GameManager.h"
#include "tests/npc/soldier_world.h"
#include "tests/support/allocation_count.h"

#include <functional>

namespace toni {
namespace {

class SoldierAllocationTest : public testing::SoldierWorld {};

TEST_F(SoldierAllocationTest, LookingSoldiersAndADrainingReachAllocateNothing) {
    frame_time = 0.02;
    // Three soldiers that look every frame without seeing the player (it stands in none of
    // their rays), and one draining the player from its reach.
    seed_for_draws({1, 1, 1, 1});
    make_player({0, 0, -6});
    std::vector<man1_behaviour*> soldiers;
    for (int k = 0; k < 3; ++k)
        soldiers.push_back(&make_soldier("man" + std::to_string(k + 1),
                                         {10.0f + 3.0f * static_cast<float>(k), 0, 10}, true));
    soldiers.push_back(&make_soldier("man4", {0, 0, 0}));
    start_soldiers(soldiers);
    enter_reach(*soldiers[3], {0, 0, -1});
    run_seconds(2.5); // past the hurt sequence: the drain goes on
    const float before = GameManager::Player_Health;
    const long looking = testing::allocations_during([&] { run_frames(100); });
    EXPECT_EQ(looking, 0);
    EXPECT_EQ(world.debug_draw().lines().size(), 3u * 23u); // the last frame's rays
    EXPECT_LT(GameManager::Player_Health, before - 10.0f);  // 100 steps of 0.2 drained
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(soldiers[k]->stop_patrol_start_chase);
}

} // namespace
} // namespace toni
