#include "tests/frontend/menu_world.h"
#include "tests/support/allocation_count.h"

namespace toni {
namespace {

class FrontendAllocationTest : public testing::MenuWorld {
protected:
    long allocations_in_frames(int frames) {
        return testing::allocations_during([&] { run_frames(frames); });
    }
};

TEST_F(FrontendAllocationTest, TheMenuWithItsLoadingIndicatorsAllocatesNothingAFrame) {
    world.load_scene_now("MainMenu");
    step();
    object("Canvas/loadingPanel").set_active(true); // shown without loading anything
    // One whole cycle of the bar, so every label has held its longest text, and past the house
    // ads' arrival (built once, when they load and show).
    run_frames(600);
    EXPECT_EQ(allocations_in_frames(240), 0);
}

TEST_F(FrontendAllocationTest, TheDanceShowcaseAllocatesNothingAFrame) {
    world.load_scene_now("3");
    step();
    run_frames(3);
    EXPECT_EQ(allocations_in_frames(120), 0);
}

TEST_F(FrontendAllocationTest, APausedSceneAllocatesNothingAFrame) {
    world.load_scene_file_now(TONI_FRONTEND_FIXTURES "/pause_scene.json");
    step();
    press_back();
    run_frames(3);
    EXPECT_EQ(allocations_in_frames(120), 0);
}

} // namespace
} // namespace toni
