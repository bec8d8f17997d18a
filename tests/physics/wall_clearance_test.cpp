#include "platform/physics/wall_clearance.h"

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace toni {
namespace {

struct Block {
    Vec3 at;       // the box's centre
    Vec3 size;     // full edges
    float yaw = 0; // degrees about y
    bool on_body = false;
    bool trigger = false;
};

struct WallCase {
    std::string name;
    std::vector<Block> blocks;
    Vec3 wanted;   // where the capsule is put, its object's pivot at its foot
    Vec3 expected; // where it may stand
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

// A capsule of radius 0.4 and height 1.8 standing on its object's pivot, as the characters
// have it, on a body; boxes round it.
class WallClearanceTest : public testing::TestWorld,
                          public ::testing::WithParamInterface<WallCase> {
protected:
    WallClearanceTest() {
        world.add_system<PhysicsSystem>();
        auto& capsule = walker.add_component<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = Vec3(0.0f, 0.9f, 0.0f);
        walker.add_component<Rigidbody>().use_gravity = false;
    }
    SceneObject& walker = world.create_object("walker");
};

TEST_P(WallClearanceTest, SidesOfStaticBoxesPushTheCapsuleOutAcrossTheGround) {
    const WallCase& c = GetParam();
    int n = 0;
    for (const Block& b : c.blocks) {
        SceneObject& o = world.create_object("block" + std::to_string(n++));
        o.set_position(b.at);
        o.set_rotation(glm::angleAxis(glm::radians(b.yaw), Vec3(0.0f, 1.0f, 0.0f)));
        auto& box = o.add_component<BoxCollider>();
        box.size = b.size;
        box.is_trigger = b.trigger;
        if (b.on_body) o.add_component<Rigidbody>().is_kinematic = true;
    }
    run_frames(2); // the sizes reach the simulation at its next step
    std::vector<Collider*> scratch;
    const Vec3 at = physics::clear_of_walls(world, *walker.get_component<CapsuleCollider>(),
                                            c.wanted, LayerMask::all(), scratch);
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
}

// A wall: 10 m wide along x, its face towards -z at z = 0.
const Block k_wall{{0.0f, 2.5f, 5.0f}, {10.0f, 5.0f, 10.0f}};

INSTANTIATE_TEST_SUITE_P(
    Cases, WallClearanceTest,
    ::testing::Values(
        WallCase{"clear", {k_wall}, {0, 0, -0.5f}, {0, 0, -0.5f}},
        WallCase{"touching", {k_wall}, {0, 0, -0.4f}, {0, 0, -0.4f}},
        WallCase{"into_the_face", {k_wall}, {1, 0, -0.1f}, {1, 0, -0.4f}},
        // Its middle past the face: still out the way it came in.
        WallCase{"centre_inside", {k_wall}, {1, 0, 0.3f}, {1, 0, -0.4f}},
        WallCase{"turned_wall",
                 {{{0.0f, 2.5f, 0.0f}, {10.0f, 5.0f, 10.0f}, 90.0f}},
                 {0, 0, -5.2f},
                 {0, 0, -5.4f}},
        // Two boxes side by side: pushed once, not once by each.
        WallCase{
            "two_boxes_one_face",
            {{{-2.0f, 2.5f, 5.0f}, {4.0f, 5.0f, 10.0f}}, {{2.0f, 2.5f, 5.0f}, {4.0f, 5.0f, 10.0f}}},
            {0, 0, -0.2f},
            {0, 0, -0.4f}},
        // In a corner: out of both.
        WallCase{"corner",
                 {k_wall, {{-5.5f, 2.5f, -5.0f}, {1.0f, 5.0f, 10.0f}}},
                 {-4.9f, 0, -0.2f},
                 {-4.6f, 0, -0.4f}},
        // The ground under it and a ledge it stands on are no walls.
        WallCase{
            "floor", {{{0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}}}, {0, -0.05f, 0}, {0, -0.05f, 0}},
        WallCase{"low_ledge", {{{0.0f, 0.1f, 0.6f}, {4.0f, 0.2f, 1.0f}}}, {0, 0, 0}, {0, 0, 0}},
        // Only static solids: the steps push bodies and triggers take no pushing.
        WallCase{"box_on_a_body",
                 {{{0.0f, 2.5f, 5.0f}, {10.0f, 5.0f, 10.0f}, 0.0f, true}},
                 {0, 0, -0.1f},
                 {0, 0, -0.1f}},
        WallCase{"trigger",
                 {{{0.0f, 2.5f, 5.0f}, {10.0f, 5.0f, 10.0f}, 0.0f, false, true}},
                 {0, 0, -0.1f},
                 {0, 0, -0.1f}}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return info.param.name; });

} // namespace
} // namespace toni
