#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/physics/camera_clearance.h"
#include "platform/physics/collider.h"
#include "tests/render/support/render_world.h"

#include <gtest/gtest.h>
#include <string>

namespace toni::testing {
namespace {

constexpr Color k_player_shirt{1.0f, 0.78f, 0.05f, 1};

// A wall on the buildings layer, as thin as the city's boundary: `size` metres, its foot at `at`.
void add_wall(World& world, const char* name, Vec3 at, Vec3 size) {
    SceneObject& wall = world.create_object(name);
    wall.set_layer(LayerTable::shared().index_of("buildings"));
    wall.set_position(at + Vec3(0, size.y * 0.5f, 0));
    wall.add_component<BoxCollider>().size = size;
}

// The player stands with his back to a wall, walks along another and turns round its end, walks
// on and turns about; in every frame drawn on the way he is in sight: the follow camera never
// stands behind a wall, where the scene's place for it (6 m behind him) often is.
TEST_F(RenderWorld, ThePlayerStaysInSightAlongWallsAndRoundCorners) {
    ASSERT_TRUE(renderer);
    start_scene("1");
    run_game_seconds(9.0); // the mission's title has given way to play
    SceneObject& toni = *world.find("Toni");
    // In the street between the buildings at x = -10 and x = 10, facing north.
    toni.set_position({0, 0, -10});
    toni.set_rotation(euler(0, 0, 0));
    add_wall(world, "wall_behind", {0, 0, -12}, {8, 4, 0.4f});
    add_wall(world, "wall_along", {-3, 0, -4}, {0.4f, 4, 12});
    const double t = world.time_seconds();
    auto at = [&](double s) { return std::to_string(t + s); };
    world.system<InputSystem>()->play_script(parse_input_script(
        R"({"clock": "game", "events": [
            {"time": )" +
            at(0.8) + R"(, "joystick": [0, 1]},
            {"time": )" +
            at(1.3) + R"(, "joystick": [1, 0]},
            {"time": )" +
            at(1.9) + R"(, "joystick": "release"},
            {"time": )" +
            at(2.6) + R"(, "joystick": [0, 0.5]},
            {"time": )" +
            at(3.2) + R"(, "joystick": [-1, 0]},
            {"time": )" +
            at(4.4) + R"(, "joystick": [0.8, 0.3]},
            {"time": )" +
            at(5.4) + R"(, "joystick": "release"}]})",
        "walk along walls"));

    int frames = 0, fewest = 1 << 30;
    for (int i = 0; i < 6 * 60; ++i) {
        step();
        if (i % 3 != 0) continue;
        window->poll_events();
        renderer->render(world, frame_time);
        const Pixels p = renderer->pixels();
        renderer->present();
        ASSERT_FALSE(p.rgba.empty());
        // Below the top bar and beside the map, whose coin and markers share the shirt's hue.
        const int shirt = count_pixels(p, 220, 70, k_width, k_height,
                                       [](Rgb px) { return same_hue(px, k_player_shirt); });
        fewest = std::min(fewest, shirt);
        EXPECT_GT(shirt, 400) << "the player is out of sight at frame " << i << ", at "
                              << toni.position().x << ", " << toni.position().z;
        if (i % 60 == 0) {
            const std::string path = std::string(TONI_SCREENSHOT_DIR) + "/camera_walk_" +
                                     std::to_string(i / 60) + ".png";
            save_png(p, path);
        }
        ++frames;
    }
    EXPECT_GT(frames, 100);
    std::printf("fewest shirt pixels in a frame: %d\n", fewest);
    ASSERT_NE(active_camera(world), nullptr);
    EXPECT_NE(active_camera(world)->object().get_component<CameraClearance>(), nullptr);
}

} // namespace
} // namespace toni::testing
