/*
 * Checks that physics steps and queries stop allocating memory once a scene has settled. The
 * global operator new and Bullet's allocation hook both go through counted_malloc, which counts
 * only while g_counting is set. Each test builds a scene, runs whole periods of a repeating
 * movement uncounted so that buffers reach their working size, then repeats the same movement with
 * counting on and expects zero. The first two tests drive the physics world directly, the last one
 * goes through components and PhysicsSystem.
 */
#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "tests/physics/characters.h"
#include "tests/physics/world_fixture.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts heap allocations while a test asks for it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted_malloc(std::size_t size) {
    if (g_counting) {
        ++g_allocations;
    }
    // malloc(0) may return null, which operator new would take for a failure, so at least one byte
    // is asked for.
    return std::malloc(size ? size : 1);
}
void plain_free(void* p) {
    std::free(p);
}
} // namespace

// Replaces the allocator for the whole program this is linked into; the default array form calls
// it too, so vectors and strings are counted as well.
void* operator new(std::size_t size) {
    if (void* p = counted_malloc(size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace toni::testing {
namespace {

// A street: ground, buildings, walkers going to and fro through trigger volumes, soldiers
// casting their sight rays every step.
TEST_F(PhysicsWorldTest, SteadyStepsAndQueriesAllocateNothing) {
    // One metre thick and centred at -0.5, which puts the walking surface at y = 0.
    add_static(Shape::box(Vec3(200.0f, 1.0f, 200.0f)), Vec3(0.0f, -0.5f, 0.0f), false, 8);
    for (int i = 0; i < 10; ++i)
        add_static(Shape::box(Vec3(10.0f, 8.0f, 10.0f)), Vec3(-90.0f + 20.0f * i, 4.0f, 20.0f),
                   false, 9);
    // Cubes of side 4 centred at x = -40, -20, 0, 20 and 40, right on the walkers' line at z = 0.
    for (int i = 0; i < 5; ++i)
        add_static(Shape::box(Vec3(4.0f)), Vec3(-40.0f + 20.0f * i, 1.0f, 0.0f), true, 2);
    std::vector<BodyId> walkers;
    for (int i = 0; i < 60; ++i) {
        const BodyId b = add_body(BodyKind::dynamic, Vec3(-60.0f + 2.0f * i, 0.0f, 0.0f), true);
        physics.set_freeze_rotation(b, true);
        add_on(b, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)), false, Vec3(0.0f), 11);
        add_on(b, Shape::sphere(1.2f), true, Vec3(0.0f), 11);
        walkers.push_back(b);
    }
    // Kept outside the step so that its capacity is reused from one overlap query to the next.
    std::vector<ColliderId> found;
    int period_step = 0;
    const auto one_step = [&] {
        // Two seconds one way, two seconds back: the second period repeats the first.
        const float dir = (period_step++ / 100) % 2 == 0 ? 1.0f : -1.0f;
        for (BodyId b : walkers) {
            const Vec3 v = physics.velocity(b);
            // Only the horizontal speed is imposed; the vertical part is kept, so falling and
            // ground contact still act on the body.
            physics.set_velocity(b, Vec3(4.0f * dir, v.y, 0.0f));
            physics.add_force(b, Vec3(0.0f, -5.0f, 0.0f));
        }
        physics.step(k_dt);
        for (int s = 0; s < 25; ++s) {
            const Vec3 eye =
                physics.pose(walkers[static_cast<size_t>(s)]).position + Vec3(0, 0.5f, 0);
            for (int r = 0; r < 23; ++r) {
                // 23 rays 0.27 rad apart span 0 to 5.94 rad, nearly a full turn; with 25 walkers
                // casting, that makes 575 rays a step.
                const float a = 0.27f * static_cast<float>(r);
                physics.raycast(eye, Vec3(std::sin(a), 0.0f, std::cos(a)), 15.0f,
                                LayerMask::of({9, 10}));
            }
            physics.sphere_cast(eye, 0.4f, Vec3(0, 1, 0), 1.0f, LayerMask::all(),
                                QueryTriggers::ignore);
        }
        physics.overlap_sphere(physics.pose(walkers[0]).position, 5.0f, LayerMask::all(), found);
    };
    // Bullet allocates through its own hook, not through operator new.
    btAlignedAllocSetCustom(counted_malloc, plain_free);
    // A period is 200 steps, so this runs two of them and the counted run starts at the same point
    // of the movement.
    for (int i = 0; i < 400; ++i) one_step();
    g_counting = true;
    for (int i = 0; i < 400; ++i) one_step();
    // Switched off before the check, so that whatever the test framework allocates is not counted.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

// A crowd of kinematic walkers 0.2 m apart, overlapping one another, teleported along a road
// every step and asking what their motors ask: shapes move between the query grid's columns
// and the broadphase's, and every query meets several neighbours.
TEST_F(PhysicsWorldTest, KinematicCrowdTeleportedAndQueriedAllocatesNothing) {
    add_static(Shape::box(Vec3(200.0f, 1.0f, 200.0f)), Vec3(0.0f, -0.5f, 0.0f), false, 8);
    add_static(Shape::box(Vec3(4.0f)), Vec3(0.0f, 1.0f, 3.0f), true, 2); // a trigger beside it
    std::vector<BodyId> walkers;
    // At 0.2 m apart, capsules 0.8 m wide overlap up to three neighbours on each side.
    for (int i = 0; i < 200; ++i) {
        const BodyId b = add_body(BodyKind::kinematic, Vec3(-20.0f + 0.2f * i, 0.0f, 2.0f));
        add_on(b, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)), false, Vec3(0.0f), 12);
        walkers.push_back(b);
    }
    int n = 0;
    const auto one_step = [&] {
        // Two seconds one way, two back: the second period repeats the first.
        const float dx = (n++ / 100) % 2 == 0 ? 0.04f : -0.04f;
        for (BodyId b : walkers) {
            // 100 steps of 0.04 carry each walker 4 m out, and the next 100 bring it back.
            const Vec3 p = physics.pose(b).position + Vec3(dx, 0.0f, 0.0f);
            physics.set_pose(b, {p, glm::angleAxis(dx > 0 ? 1.57f : -1.57f, Vec3(0, 1, 0))});
            // Starts 0.1 above the feet and is 0.1 long, so it ends right on the ground's top
            // face.
            physics.raycast(p + Vec3(0, 0.1f, 0), Vec3(0, -1, 0), 0.1f);
            // The sphere starts resting on the ground, inside the walker's own capsule, and its
            // top rises from 0.4 to 2.0.
            physics.sphere_cast(p + Vec3(0, 0.2f, 0), 0.2f, Vec3(0, 1, 0), 1.6f, LayerMask::all(),
                                QueryTriggers::ignore);
        }
        physics.step(k_dt);
    };
    btAlignedAllocSetCustom(counted_malloc, plain_free);
    // One full period of 200 steps, which the counted run then repeats.
    for (int i = 0; i < 200; ++i) one_step();
    g_counting = true;
    for (int i = 0; i < 200; ++i) one_step();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

// Counts the hooks its object receives without allocating anything itself, so a counted allocation
// cannot come from the hook bodies.
struct HookCounter : Behaviour {
    long hooks = 0;
    void on_trigger_enter(Collider&) override { ++hooks; }
    void on_trigger_stay(Collider&) override { ++hooks; }
    void on_trigger_exit(Collider&) override { ++hooks; }
    void on_collision_enter(SceneObject&) override { ++hooks; }
};

// The same through components: objects moved by code and by their bodies, hooks delivered.
TEST(PhysicsSystemAllocation, SteadyStepsAllocateNothing) {
    World world;
    auto& physics = world.add_system<PhysicsSystem>();
    SceneObject& ground = world.create_object("ground");
    ground.set_position(Vec3(0.0f, -0.5f, 0.0f));
    ground.add_component<BoxCollider>().size = Vec3(200.0f, 1.0f, 200.0f);
    for (int i = 0; i < 5; ++i) {
        SceneObject& t = world.create_object("trigger");
        t.set_position(Vec3(-40.0f + 20.0f * i, 1.0f, 0.0f));
        auto& box = t.add_component<BoxCollider>();
        box.size = Vec3(4.0f);
        box.is_trigger = true;
        t.add_component<HookCounter>();
    }
    std::vector<SceneObject*> walkers;
    for (int i = 0; i < 40; ++i) {
        Rigidbody& body = test::add_character(world, Vec3(-60.0f + 3.0f * i, 0.0f, 0.0f));
        // Every fourth walker, 10 of the 40, starting with walker 0.
        body.is_kinematic = i % 4 == 0; // moved by code
        SceneObject& w = body.object();
        w.add_component<HookCounter>();
        walkers.push_back(&w);
    }
    int n = 0;
    const auto one_step = [&] {
        const float dir = (n++ / 100) % 2 == 0 ? 1.0f : -1.0f;
        for (SceneObject* w : walkers) {
            auto* body = w->get_component<Rigidbody>();
            // Kinematic walkers are placed by hand: 0.08 m per 0.02 s step is the same 4 m/s that
            // the dynamic ones get as a velocity.
            if (body->is_kinematic)
                w->set_position(w->position() + Vec3(0.08f * dir, 0.0f, 0.0f));
            else
                body->set_velocity(Vec3(4.0f * dir, body->velocity().y, 0.0f));
        }
        // The system is stepped by hand, with no world frame around it, so both halves of the
        // fixed step have to be called, in this order.
        physics.fixed_step(0.02);
        physics.after_fixed_step();
    };
    for (int i = 0; i < 400; ++i) one_step();
    btAlignedAllocSetCustom(counted_malloc, plain_free);
    g_counting = true;
    for (int i = 0; i < 400; ++i) one_step();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // Zero allocations would say little if no hook had run. Walker 1 is a dynamic one, as 1 % 4 is
    // not 0.
    EXPECT_GT(walkers[1]->get_component<HookCounter>()->hooks, 0);
}

} // namespace
} // namespace toni::testing
