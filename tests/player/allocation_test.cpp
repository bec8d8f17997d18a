#include "tests/player/player_world.h"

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

class PlayerAllocationTest : public testing::PlayerWorld {
protected:
    long allocations_during(const std::function<void()>& work) {
        allocations = 0;
        counting = true;
        work();
        counting = false;
        return allocations;
    }
};

TEST_F(PlayerAllocationTest, WalkingTurningAndStandingFramesAllocateNothing) {
    touch_joystick({0.3f, 0.9f});
    run_frames(5);
    const long walking = allocations_during([&] { run_frames(120); });
    release_joystick();
    run_frames(5);
    const long standing = allocations_during([&] { run_frames(120); });
    EXPECT_EQ(walking, 0);
    EXPECT_EQ(standing, 0);
    EXPECT_NE(player->position(), Vec3(0.0f));
}

} // namespace
} // namespace toni
