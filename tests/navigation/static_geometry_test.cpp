#include "platform/navigation/static_geometry.h"

#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

class StaticColliders : public testing::TestWorld {
protected:
    template <class C = BoxCollider>
    C& add(const char* name, const Vec3& position, SceneObject* parent = nullptr) {
        SceneObject& o = world.create_object(name);
        if (parent) o.set_parent(parent);
        o.set_position(position);
        return o.add_component<C>();
    }

    void expect_box(const NavBox& box, const Vec3& center, const Vec3& half, const Quat& rotation) {
        EXPECT_LT(glm::distance(box.center, center), 1e-4f);
        EXPECT_LT(glm::distance(box.half_extents, half), 1e-4f);
        EXPECT_GT(std::abs(glm::dot(box.rotation, rotation)), 1.0f - 1e-5f);
    }
};

TEST_F(StaticColliders, SolidCollidersWithoutBodiesBecomeBoxes) {
    add("ground", {0, -0.5f, 0}).size = Vec3(60, 1, 60);
    BoxCollider& block = add("block", {0, 2, 0});
    block.size = Vec3(5, 4, 5);
    block.center = Vec3(0, 0, 1);
    block.object().set_rotation(euler(0, 90, 0));
    block.object().set_local_scale(Vec3(2, 1, 2));
    add<SphereCollider>("ball", {10, 1, 10}).radius = 1.0f;
    CapsuleCollider& post = add<CapsuleCollider>("post", {-10, 0.9f, 10});
    post.radius = 0.4f;
    post.height = 1.8f;
    // None of these is solid static geometry.
    add("trigger", {5, 0, 5}).is_trigger = true;
    add("off", {5, 0, 5}).set_enabled(false);
    add("hidden", {5, 0, 5}).object().set_active(false);
    SceneObject& car = world.create_object("car");
    car.add_component<Rigidbody>();
    add("car body", {0, 0, 0}, &car);

    NavGeometry g;
    gather_static_colliders(world, g);
    ASSERT_EQ(g.solids.size(), 4u);
    expect_box(g.solids[0], {0, -0.5f, 0}, {30, 0.5f, 30}, k_identity);
    // The centre offset turns and scales with the object: +z becomes +x, 1 becomes 2.
    expect_box(g.solids[1], {2, 2, 0}, {5, 2, 5}, euler(0, 90, 0));
    expect_box(g.solids[2], {10, 1, 10}, {1, 1, 1}, k_identity);
    expect_box(g.solids[3], {-10, 0.9f, 10}, {0.4f, 0.9f, 0.4f}, k_identity);
}

TEST_F(StaticColliders, SceneLoadBuildsTheMeshFromThem) {
    NavigationSystem& nav = world.add_system<NavigationSystem>();
    add("ground", {0, -0.5f, 0}).size = Vec3(40, 1, 40);
    add("block", {0, 3, 0}).size = Vec3(10, 6, 10);
    SceneObject& walker = world.create_object("walker");
    walker.set_position({-5.5f, 0.6f, 0});
    auto& agent = walker.add_component<NavMeshAgent>();
    agent.acceleration = 1e6f;
    EXPECT_FALSE(agent.is_on_navmesh());

    nav.on_scene_loaded();
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_TRUE(agent.is_on_navmesh());
    ASSERT_TRUE(agent.set_destination({5.5f, 0, 0}));
    step();
    // Around the block, not through it.
    EXPECT_GT(agent.remaining_distance(), 20.0f);
    run_seconds(10.0);
    EXPECT_LT(glm::distance(Vec2(walker.position().x, walker.position().z), Vec2(5.5f, 0)), 0.3f);
}

} // namespace
} // namespace toni
