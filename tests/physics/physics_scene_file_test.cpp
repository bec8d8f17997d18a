/*
 * Loads a scene file into a test world and checks both what the components hold and what the
 * simulation answers. The fixture's constructor registers the component types, adds the physics
 * system and then loads the scene, so each test starts with its objects in place. One test reads
 * fields straight from the components; the other runs two frames and casts rays down at the same
 * objects.
 */
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/queries.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

class PhysicsSceneFile : public testing::TestWorld {
protected:
    PhysicsSceneFile() {
        register_physics_types();
        world.add_system<PhysicsSystem>();
        world.load_scene_file_now(std::string(TONI_PHYSICS_FIXTURES) + "/physics_scene.json");
    }
};

TEST_F(PhysicsSceneFile, SetsTheFieldsTheSceneNames) {
    const auto* gate = world.find("gate")->get_component<BoxCollider>();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->is_trigger);
    EXPECT_EQ(gate->size, Vec3(6.0f, 3.0f, 6.0f));
    EXPECT_EQ(gate->center, Vec3(0.0f, 1.5f, 0.0f));
    const SceneObject* toni = world.find("Toni");
    const auto* capsule = toni->get_component<CapsuleCollider>();
    ASSERT_TRUE(capsule);
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    const auto* body = toni->get_component<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->mass, 2.0f);
    EXPECT_FALSE(body->use_gravity);
    EXPECT_TRUE(body->freeze_rotation);
    EXPECT_FALSE(body->is_kinematic);
    EXPECT_TRUE(body->detect_collisions);
    EXPECT_EQ(capsule->attached_rigidbody(), body);
    EXPECT_FLOAT_EQ(world.find("skull")->get_component<SphereCollider>()->radius, 0.5f);
}

TEST_F(PhysicsSceneFile, TheSceneIsInTheSimulationFromItsFirstStep) {
    run_frames(2);
    const auto sight = [&](const Vec3& from) {
        return physics::raycast(world, from, Vec3(0, -1, 0), 20.0f, LayerMask::all());
    };
    ASSERT_TRUE(sight(Vec3(10.0f, 5.0f, 0.0f)));
    EXPECT_EQ(&sight(Vec3(10.0f, 5.0f, 0.0f))->collider->object(), world.find("Toni"));
    // The capsule's top stands at 1.8, so the ray travels 5.0 - 1.8 = 3.2. Gravity is off for this
    // body, so it has not sunk during the two frames.
    EXPECT_NEAR(sight(Vec3(10.0f, 5.0f, 0.0f))->distance, 3.2f, 1e-3f);
    // Centre 1.5 plus half of the height 3.0 puts the top at 3.0, and 5.0 - 3.0 = 2.0.
    EXPECT_NEAR(sight(Vec3(2.0f, 5.0f, 0.0f))->distance, 2.0f, 1e-3f); // the gate's top
    // The gate is on "Ignore Raycast": default queries pass through it.
    EXPECT_FALSE(physics::raycast(world, Vec3(2.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 20.0f));
}

} // namespace
} // namespace toni
