#include "platform/physics/camera_clearance.h"

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

constexpr int k_buildings = 9, k_civilians = 12;

// A player at the origin facing +z with its camera 3 m up and 6 m back, as the play scenes have
// it; walls and passers-by are placed by each test.
class CameraClearanceTest : public testing::TestWorld {
protected:
    CameraClearanceTest() {
        world.add_system<PhysicsSystem>();
        player.set_position({0, 0, 0});
        camera_object.set_parent(&player, false);
        camera_object.set_local_position({0, 3, -6});
        clearance.blocking_mask = LayerMask::of({k_buildings});
        clearance.fading_mask = LayerMask::of({k_civilians});
    }

    SceneObject& block(const char* name, Vec3 at, Vec3 size, int layer) {
        SceneObject& o = world.create_object(name);
        o.set_position(at);
        o.set_layer(layer);
        o.add_component<BoxCollider>().size = size;
        return o;
    }
    // The camera's distance from the point it looks at (1.4 m above the player).
    float distance() const {
        return glm::length(camera_object.position() - (player.position() + Vec3(0, 1.4f, 0)));
    }

    SceneObject& player = world.create_object("Toni");
    SceneObject& camera_object = world.create_object("player_camera");
    CameraClearance& clearance = camera_object.add_component<CameraClearance>();
};

TEST_F(CameraClearanceTest, AWallBehindThePlayerPullsTheCameraInFrontOfItAtOnce) {
    const float wanted = glm::length(Vec3(0, 1.6f, -6));
    const Quat scene_turn = euler(15, 0, 0);
    camera_object.set_local_rotation(scene_turn);
    step();
    EXPECT_NEAR(distance(), wanted, 1e-3f) << "nothing in the way: where the scene puts it";
    EXPECT_NEAR(glm::dot(camera_object.forward(), forward_of(scene_turn)), 1.0f, 1e-5f);

    // A building face 2 m behind him: the camera would stand 4 m inside it.
    block("building", {0, 5, -7}, {20, 10, 10}, k_buildings);
    step();
    step();
    EXPECT_GT(camera_object.position().z, -2.0f) << "in front of the face";
    EXPECT_LT(clearance.distance(), wanted * 0.5f);
    EXPECT_NEAR(clearance.wanted_distance(), wanted, 1e-3f);

    // Right against the wall there is no room behind him: the camera rises, still in front of
    // the face, until he is a whole figure seen from above, not a back filling the screen,
    // looking down at him.
    player.set_position({0, 0, -1.9f});
    step();
    EXPECT_LT(clearance.distance(), clearance.min_distance);
    const Vec3 at = camera_object.position();
    const Vec3 target = player.position() + Vec3(0, 1.4f, 0);
    EXPECT_GT(at.z, -2.0f);
    EXPECT_NEAR(distance(), clearance.rise_distance, 1e-3f);
    EXPECT_GT(at.y, target.y + 2.5f);
    EXPECT_NEAR(glm::dot(camera_object.forward(), glm::normalize(target - at)), 1.0f, 1e-4f);
    EXPECT_NEAR(camera_object.right().y, 0.0f, 1e-4f) << "no roll";
    EXPECT_FALSE(clearance.is_faded(player));

    // Out in the open again it comes back down to where the scene framed him, turned as it was.
    player.set_position({0, 0, 10});
    run_seconds(3.0);
    EXPECT_NEAR(distance(), wanted, 0.02f);
    EXPECT_NEAR(clearance.rise(), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(camera_object.forward(), forward_of(scene_turn)), 1.0f, 1e-5f);
}

// Backed against a wall under a low roof (an arcade), the camera cannot rise: it stops under the
// roof, and the player, too close to read, is drawn see-through.
TEST_F(CameraClearanceTest, WithNoHeadRoomTheCameraStaysUnderTheRoofAndThePlayerFades) {
    block("building", {0, 5, -7}, {20, 10, 10}, k_buildings);
    block("arcade_roof", {0, 2.9f, 0}, {20, 0.4f, 10}, k_buildings);
    player.set_position({0, 0, -1.9f});
    step();
    step();
    EXPECT_LT(camera_object.position().y + clearance.radius, 2.7f + 1e-3f) << "under the roof";
    EXPECT_GE(distance(), clearance.min_distance - 1e-3f);
    EXPECT_LT(distance(), clearance.fade_distance);
    EXPECT_TRUE(clearance.is_faded(player));
}

// Once the way is clear it eases back out over game time, the same at any frame rate.
TEST_F(CameraClearanceTest, TheWayBackOutEasesInGameTimeAtAnyFrameRate) {
    SceneObject& wall = block("building", {0, 5, -7}, {20, 10, 10}, k_buildings);
    step();
    step(); // the wall is among the colliders from the first physics step on
    const float near = clearance.distance();
    wall.set_active(false);
    struct Run {
        double frame;
        float after_quarter, after_two;
    };
    Run runs[] = {{1.0 / 30, 0, 0}, {1.0 / 144, 0, 0}};
    for (Run& r : runs) {
        frame_time = 0.02;
        wall.set_active(true);
        step();
        step();
        ASSERT_NEAR(clearance.distance(), near, 1e-3f);
        wall.set_active(false);
        frame_time = r.frame;
        run_seconds(0.25);
        r.after_quarter = clearance.distance();
        run_seconds(1.75);
        r.after_two = clearance.distance();
    }
    const float wanted = glm::length(Vec3(0, 1.6f, -6));
    EXPECT_GT(runs[0].after_quarter, near + 0.3f * (wanted - near)) << "on its way out";
    EXPECT_LT(runs[0].after_quarter, wanted - 0.2f) << "but not there in one jump";
    EXPECT_NEAR(runs[0].after_quarter, runs[1].after_quarter, 0.1f);
    EXPECT_NEAR(runs[0].after_two, wanted, 0.05f);
    EXPECT_NEAR(runs[1].after_two, wanted, 0.05f);
}

// Someone standing between the camera and the player is listed as faded, and only while there.
TEST_F(CameraClearanceTest, APasserByInTheWayIsFaded) {
    SceneObject& passer = world.create_object("civilian_1");
    passer.set_layer(k_civilians);
    passer.set_position({0, 0, -2.5f});
    auto& capsule = passer.add_component<CapsuleCollider>();
    capsule.center = {0, 0.9f, 0};
    capsule.height = 1.8f;
    capsule.radius = 0.3f;
    SceneObject& aside = world.create_object("civilian_2");
    aside.set_layer(k_civilians);
    aside.set_position({4, 0, -3});
    auto& other = aside.add_component<CapsuleCollider>();
    other.center = capsule.center;
    other.height = capsule.height;
    other.radius = capsule.radius;
    step();
    step();
    EXPECT_TRUE(clearance.is_faded(passer));
    EXPECT_FALSE(clearance.is_faded(aside));
    EXPECT_FALSE(clearance.is_faded(player));
    passer.set_position({-4, 0, -3});
    step();
    step();
    EXPECT_FALSE(clearance.is_faded(passer));
}

} // namespace
} // namespace toni
