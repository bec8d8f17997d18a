#include "platform/core/camera.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/render/debug_overlay.h"
#include "tests/support/test_world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace toni::testing {
namespace {

constexpr Vec2 k_screen{1280, 720};

// A camera at the origin looking along +z, as the scene pass sets it up.
class UiOverlayProjection : public TestWorld {
protected:
    UiOverlayProjection() {
        Camera& camera = world.create_object("eye").add_component<Camera>();
        view_projection = camera.projection_matrix(k_screen.x / k_screen.y) * camera.view_matrix();
    }
    glm::mat4 view_projection;
};

TEST_F(UiOverlayProjection, RaysLandWhereTheCameraSeesThem) {
    struct Case {
        const char* what;
        Vec3 a, b;
        bool seen;
        Vec2 sa, sb; // expected screen points (top-left origin); negative: just the side
    };
    const float cx = k_screen.x / 2, cy = k_screen.y / 2;
    const std::vector<Case> cases = {
        {"straight ahead is the centre", {0, 0, 5}, {0, 0, 50}, true, {cx, cy}, {cx, cy}},
        {"left to right across the middle", {-1, 0, 5}, {1, 0, 5}, true, {-1, cy}, {-2, cy}},
        {"from behind to ahead is cut at the near plane",
         {0, 0, -5},
         {0, 0, 5},
         true,
         {cx, cy},
         {cx, cy}},
        {"wholly behind is not drawn", {0, 0, -5}, {1, 1, -1}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 sa, sb;
        ASSERT_EQ(project_segment(view_projection, c.a, c.b, k_screen, sa, sb), c.seen);
        if (!c.seen) continue;
        if (c.sa.x == -1) {
            EXPECT_LT(sa.x, cx); // the world's left is the screen's left
            EXPECT_GT(sb.x, cx);
        } else {
            EXPECT_NEAR(sa.x, c.sa.x, 0.01f);
            EXPECT_NEAR(sb.x, c.sb.x, 0.01f);
        }
        EXPECT_NEAR(sa.y, c.sa.y, 0.01f);
        EXPECT_NEAR(sb.y, c.sb.y, 0.01f);
    }
    // Up in the world is up on the screen (smaller y), by the camera's field of view: 60
    // degrees high, so a point at 30 degrees up is on the top edge.
    Vec2 top, ahead;
    ASSERT_TRUE(project_segment(view_projection, {0, std::tan(glm::radians(30.0f)) * 4, 4},
                                {0, 0, 4}, k_screen, top, ahead));
    EXPECT_NEAR(top.y, 0, 0.01f);
    EXPECT_NEAR(ahead.y, cy, 0.01f);
}

// The overlay draws an agent's path from the corners ahead of it.
using UiOverlayPaths = TestWorld;
TEST_F(UiOverlayPaths, AnAgentsCornersLeadRoundAWallToThePathEnd) {
    auto& nav = world.add_system<NavigationSystem>();
    NavGeometry ground;
    ground.add_box({Vec3(0, -0.5f, 0), Vec3(20, 0.5f, 20)});
    ground.add_box({Vec3(0, 2, 0), Vec3(0.5f, 2, 5)}); // a wall across x = 0, z -5..5
    ASSERT_TRUE(nav.build(ground));
    SceneObject& walker = world.create_object("walker");
    walker.set_position({-8, 0, 1});
    NavMeshAgent& agent = walker.add_component<NavMeshAgent>();
    Vec3 corners[32];
    EXPECT_EQ(agent.path_corners(corners, 32), 0) << "no path yet";

    ASSERT_TRUE(agent.set_destination({8, 0, 1}));
    step();
    const int n = agent.path_corners(corners, 32);
    ASSERT_GE(n, 2);
    EXPECT_GT(std::abs(corners[0].z), 5.0f) << "first round the wall's end";
    EXPECT_NEAR(corners[n - 1].x, 8, 0.3f);
    EXPECT_NEAR(corners[n - 1].z, 1, 0.3f);
    EXPECT_EQ(agent.path_corners(corners, 1), 1) << "no more than asked for";

    agent.reset_path();
    step();
    EXPECT_EQ(agent.path_corners(corners, 32), 0);
}

// The counter averages over half a second of real time, fed one frame at a time.
TEST(UiOverlayFps, AveragesOverHalfASecond) {
    FpsCounter fps;
    EXPECT_EQ(fps.fps(), 0);
    fps.add_frame(0.0); // the first frame has no delta
    EXPECT_EQ(fps.fps(), 0);
    fps.add_frame(1.0 / 16);
    EXPECT_EQ(fps.fps(), 16) << "the first frames show at once";
    for (int i = 0; i < 7; ++i) fps.add_frame(1.0 / 16); // 0.5 s: a full window
    EXPECT_EQ(fps.fps(), 16);
    EXPECT_EQ(fps.frame_ms(), 62.5);

    // A faster stretch shows once its window is full, and alone.
    for (int i = 0; i < 31; ++i) fps.add_frame(1.0 / 64);
    EXPECT_EQ(fps.fps(), 16);
    fps.add_frame(1.0 / 64);
    EXPECT_EQ(fps.fps(), 64);
    EXPECT_EQ(fps.frame_ms(), 15.625);

    // One long hitch among fast frames moves the average, not the whole reading.
    fps.add_frame(0.25);
    for (int i = 0; i < 16; ++i) fps.add_frame(1.0 / 64);
    EXPECT_EQ(fps.fps(), 17 / 0.5);
}

} // namespace
} // namespace toni::testing
