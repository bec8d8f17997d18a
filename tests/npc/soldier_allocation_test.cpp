#include "game/state/GameManager.h"
#include "tests/npc/soldier_world.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

// Counts heap allocations while a test asks for it.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace toni {
namespace {

class SoldierAllocationTest : public testing::SoldierWorld {
protected:
    long allocations_during(const std::function<void()>& work) {
        allocations = 0;
        counting = true;
        work();
        counting = false;
        return allocations;
    }
};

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
    const long looking = allocations_during([&] { run_frames(100); });
    EXPECT_EQ(looking, 0);
    EXPECT_EQ(world.debug_draw().lines().size(), 3u * 23u); // the last frame's rays
    EXPECT_LT(GameManager::Player_Health, before - 10.0f); // 100 steps of 0.2 drained
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(soldiers[k]->stop_patrol_start_chase);
}

} // namespace
} // namespace toni
