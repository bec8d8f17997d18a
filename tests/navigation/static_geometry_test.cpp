/*
 * Gathers the solid colliders of a scene into boxes for the navmesh and checks the shapes, the
 * mesh built from them and the refusal of oversized scenes. The fixture creates objects with
 * colliders; a test then gathers the boxes itself or lets the navigation system do it when a scene
 * has loaded. A collider that breaks the grid limits raises a SceneError naming its object, while
 * geometry handed straight to the build merely yields no mesh.
 */
#include "platform/navigation/static_geometry.h"

#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <limits>

namespace toni {
namespace {

class StaticColliders : public testing::TestWorld {
protected:
    // Returns the new collider so that a caller can set its size or flags in the same statement; a
    // box is the default shape.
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
        // A quaternion and its negative are the same rotation, so the dot product may be near 1 or
        // near -1.
        EXPECT_GT(std::abs(glm::dot(box.rotation, rotation)), 1.0f - 1e-5f);
    }
};

TEST_F(StaticColliders, SolidCollidersWithoutBodiesBecomeBoxes) {
    // Sizes are full lengths while the gathered boxes hold halves: 60 x 1 x 60 comes out as 30,
    // 0.5, 30.
    add("ground", {0, -0.5f, 0}).size = Vec3(60, 1, 60);
    BoxCollider& block = add("block", {0, 2, 0});
    block.size = Vec3(5, 4, 5);
    block.center = Vec3(0, 0, 1);
    block.object().set_rotation(euler(0, 90, 0));
    // Scale goes into the extents as well: 5 x 2 / 2 = 5 along x and z, and 4 x 1 / 2 = 2 upwards.
    block.object().set_local_scale(Vec3(2, 1, 2));
    add<SphereCollider>("ball", {10, 1, 10}).radius = 1.0f;
    CapsuleCollider& post = add<CapsuleCollider>("post", {-10, 0.9f, 10});
    post.radius = 0.4f;
    // The height includes the round caps, so the box around the post is 0.9 m in half height, not
    // 0.9 plus the radius.
    post.height = 1.8f;
    // None of these is solid static geometry.
    add("trigger", {5, 0, 5}).is_trigger = true;
    add("off", {5, 0, 5}).set_enabled(false);
    add("hidden", {5, 0, 5}).object().set_active(false);
    SceneObject& car = world.create_object("car");
    car.add_component<Rigidbody>();
    // The collider's own object has no body; the Rigidbody on its parent is enough to make it
    // count as moving.
    add("car body", {0, 0, 0}, &car);

    NavGeometry g;
    gather_static_colliders(world, g);
    // The indices below rely on the boxes coming out in the order the objects were created.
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

    // No geometry source was set, so the mesh comes from the colliders, and the agent that was
    // waiting is placed in the same call.
    nav.on_scene_loaded();
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_TRUE(agent.is_on_navmesh());
    ASSERT_TRUE(agent.set_destination({5.5f, 0, 0}));
    // One step turns the request into a path; before it the remaining distance would read 0.
    step();
    // Around the block, not through it.
    EXPECT_GT(agent.remaining_distance(), 20.0f);
    run_seconds(10.0);
    EXPECT_LT(glm::distance(Vec2(walker.position().x, walker.position().z), Vec2(5.5f, 0)), 0.3f);
}

// A grid past the bound (or at coordinates that are not finite) would take gigabytes or crash
// the voxeliser: the scene is refused, naming the collider that made it so.
TEST_F(StaticColliders, AColliderThatMakesTheGridTooBigRefusesTheScene) {
    struct Case {
        const char* name;
        Vec3 size, position;
        const char* problem;
    };
    // 2000 m make 8000 cells, so a cell is 0.25 m and 2048 cells cover 512 m. The "far" box is
    // small itself, but together with the ground it spans -20 to 605, or 2500 cells.
    const Case cases[] = {
        {"wide", Vec3(2000, 1, 2000), Vec3(0),
         "a grid of 8000 x 8000 cells, more than 2048 x 2048"},
        {"huge", Vec3(1e30f, 1, 1e30f), Vec3(0), "more than 2048 x 2048"},
        {"far", Vec3(10, 1, 10), Vec3(600, 0, 600), "more than 2048 x 2048"},
        {"tall", Vec3(10, 5000, 10), Vec3(0), "m high, more than 8191 cells"},
        {"endless", Vec3(std::numeric_limits<float>::infinity(), 1, 1), Vec3(0),
         "coordinates that are not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Walks a copy of the root list, so destroying objects cannot change it during the loop.
        for (SceneObject* root : std::vector<SceneObject*>(world.roots())) world.destroy(*root);
        step();
        // The ground alone is within the limits, so the error has to pick out the other collider.
        add("ground", {0, -0.5f, 0}).size = Vec3(40, 1, 40);
        // A parent object shows that the message gives the whole path, not just the name.
        SceneObject& holder = world.create_object("holder");
        add(c.name, c.position, &holder).size = c.size;
        NavGeometry g;
        try {
            gather_static_colliders(world, g);
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("the collider on object 'holder/" + std::string(c.name) +
                                "' makes the navmesh "),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
        }
    }
    // Past the bound by any other way in, the build fails with one line and no mesh.
    NavGeometry g;
    // Half extents of 1000 give the same 2000 m width as the "wide" case, but add_box skips the
    // check made while gathering.
    g.add_box({Vec3(0), Vec3(1000, 1, 1000), k_identity});
    EXPECT_EQ(NavMesh::build(g), nullptr);
}

} // namespace
} // namespace toni
