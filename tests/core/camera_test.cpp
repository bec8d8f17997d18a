#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

using testing::TestWorld;

class CameraTest : public TestWorld {
protected:
    Camera& add_camera(const char* name) {
        return world.create_object(name).add_component<Camera>();
    }
};

TEST_F(CameraTest, TheMostRecentlyEnabledActiveCameraIsDrawn) {
    EXPECT_EQ(active_camera(world), nullptr);
    Camera& a = add_camera("a");
    Camera& b = add_camera("b");
    EXPECT_EQ(active_camera(world), &b);

    a.set_enabled(false);
    a.set_enabled(true);
    EXPECT_EQ(active_camera(world), &a) << "enabling again makes it the newest";

    a.object().set_active(false);
    EXPECT_EQ(active_camera(world), &b) << "a camera on an inactive object is never drawn";
    b.set_enabled(false);
    EXPECT_EQ(active_camera(world), nullptr);

    // A camera under an inactive parent that becomes active (the car camera at entry) wins.
    SceneObject& car = world.create_object("car");
    SceneObject& seat = world.create_object("car_camera");
    seat.set_parent(&car);
    car.set_active(false);
    Camera& c = seat.add_component<Camera>();
    b.set_enabled(true);
    EXPECT_EQ(active_camera(world), &b);
    car.set_active(true);
    EXPECT_EQ(active_camera(world), &c);
}

TEST_F(CameraTest, ViewLooksAlongForwardLeftHanded) {
    Camera& camera = add_camera("eye");
    camera.object().set_position({1, 2, 3});
    camera.object().set_rotation(euler(0, 90, 0)); // facing +x
    const glm::mat4 view = camera.view_matrix();
    const glm::mat4 projection = camera.projection_matrix(16.0f / 9.0f);

    struct Case {
        Vec3 world_point;
        Vec3 in_view; // camera space: +x right, +y up, +z ahead
    };
    const Case cases[] = {
        {{11, 2, 3}, {0, 0, 10}}, // straight ahead
        {{11, 2, 0}, {3, 0, 10}}, // facing +x, world -z is on the right
        {{11, 5, 3}, {0, 3, 10}}, // above
    };
    for (const Case& c : cases) {
        const glm::vec4 v = view * glm::vec4(c.world_point, 1);
        EXPECT_NEAR(v.x, c.in_view.x, 1e-4f);
        EXPECT_NEAR(v.y, c.in_view.y, 1e-4f);
        EXPECT_NEAR(v.z, c.in_view.z, 1e-4f);
    }
    // A point to the camera's right lands right of the screen centre, in front of the far plane.
    const glm::vec4 clip = projection * view * glm::vec4(11, 2, 0, 1);
    EXPECT_GT(clip.x / clip.w, 0.0f);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    // Near and far planes map to -1 and 1.
    for (float depth : {camera.near_clip, camera.far_clip}) {
        const glm::vec4 p = projection * glm::vec4(0, 0, depth, 1);
        EXPECT_NEAR(p.z / p.w, depth == camera.near_clip ? -1.0f : 1.0f, 1e-4f);
    }
}

} // namespace
} // namespace toni
