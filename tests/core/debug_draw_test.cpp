/*
 * A behaviour draws rays from its update, and the tests count the lines the world still holds
 * after each step. They check that a ray lives for one frame or for its duration in game time,
 * that a pause does not keep one-frame rays alive, and that steady drawing does not move the line
 * storage.
 */
#include "platform/core/behaviour.h"
#include "platform/core/debug_draw.h"
#include "tests/support/test_world.h"

#include <utility>

namespace toni {
namespace {

// Draws `per_frame` one-frame rays in each update and, once asked, one ray that lasts.
struct Drawer : Behaviour {
    int per_frame = 0;
    float lasting = 0; // seconds; 0: none this frame
    void update() override {
        for (int i = 0; i < per_frame; ++i)
            debug_draw_ray(world(), Vec3(0.0f), Vec3(0, 0, static_cast<float>(i + 1)),
                           debug_color::k_green);
        // The exchange hands over the duration and zeroes the field, so the ray is drawn by one
        // update only and later frames show its age, not a redraw.
        if (lasting > 0)
            debug_draw_ray(world(), Vec3(0.0f), Vec3(1, 0, 0), debug_color::k_red,
                           std::exchange(lasting, 0.0f));
    }
};

class DebugDrawTest : public testing::TestWorld {
protected:
    Drawer& drawer = world.create_object("drawer").add_component<Drawer>();
    size_t shown() const { return world.debug_draw().lines().size(); }
};

TEST_F(DebugDrawTest, ARayWithoutDurationIsShownForTheFrameThatDrewIt) {
    drawer.per_frame = 3;
    step();
    ASSERT_EQ(shown(), 3u);
    const DebugLine& first = world.debug_draw().lines()[0];
    EXPECT_EQ(first.direction, Vec3(0, 0, 1));
    EXPECT_EQ(first.color, debug_color::k_green);
    EXPECT_EQ(first.kind, DebugDrawKind::ray);
    step();
    EXPECT_EQ(shown(), 3u); // this frame's three, not six
    drawer.per_frame = 0;
    step();
    EXPECT_EQ(shown(), 0u);
}

TEST_F(DebugDrawTest, ARayWithADurationLastsThatLongInGameTime) {
    drawer.lasting = 0.5f;
    step();
    const double drawn = world.time_seconds();
    for (int frame = 1; frame < 30; ++frame) { // up to 29/60 s after the drawing
        step();
        ASSERT_EQ(shown(), 1u) << world.time_seconds() - drawn;
    }
    // The thirtieth frame of 1/60 s brings the age to 30/60 = 0.5 s, and a ray is gone once its
    // age reaches its duration.
    step(); // 0.5 s
    EXPECT_EQ(shown(), 0u);
}

TEST_F(DebugDrawTest, OneFrameRaysGoEvenWhileTheGameIsPaused) {
    world.set_time_scale(0);
    step();
    drawer.per_frame = 2;
    step();
    EXPECT_EQ(shown(), 2u);
    drawer.per_frame = 0;
    step();
    EXPECT_EQ(shown(), 0u);
}

TEST_F(DebugDrawTest, SteadyDrawingReusesTheSameStorage) {
    drawer.per_frame = 50;
    // Two frames let the storage grow to fifty lines before its address is taken.
    run_frames(2);
    const DebugLine* storage = world.debug_draw().lines().data();
    for (int i = 0; i < 100; ++i) {
        step();
        ASSERT_EQ(world.debug_draw().lines().data(), storage);
    }
}

} // namespace
} // namespace toni
