// Physics costs on the city-worst workload's city: 100 buildings on a 200 m ground, soldiers
// with reach triggers and civilians walking the roads as capsules, 23 sight rays per soldier.

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/physics/characters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace toni {
namespace {

constexpr float k_dt = 0.02f;
constexpr int k_ground = 8, k_buildings = 9, k_player = 10, k_soldiers = 11, k_civilians = 12;

struct City {
    PhysicsWorld physics;
    std::vector<BodyId> soldiers, civilians;
    long step_count = 0;
    long ray_hits = 0;

    explicit City(int civilian_count) {
        add_static(Shape::box(Vec3(200.0f, 1.0f, 200.0f)), Vec3(0.0f, -0.5f, 0.0f), k_ground);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const float h = 5.0f + static_cast<float>((7 * i + 13 * j) % 16);
                add_static(Shape::box(Vec3(10.0f, h, 10.0f)),
                           Vec3(-90.0f + 20.0f * i, h / 2, -90.0f + 20.0f * j), k_buildings);
            }
        // On the nine roads running along x (z = -80 + 20 b): soldiers in the middle lane,
        // civilians in four lanes beside it, evenly spread along them.
        for (int k = 0; k < 25; ++k) soldiers.push_back(walker(k, 25, 9, 0.0f, k_soldiers, true));
        for (int m = 0; m < civilian_count; ++m) {
            const float lane = (m % 4 < 2 ? -1.6f : 1.6f) * static_cast<float>(1 + m % 2);
            civilians.push_back(
                walker(m / 4, (civilian_count + 3) / 4, 9, lane, k_civilians, false));
        }
    }
    void add_static(const Shape& shape, const Vec3& at, int layer) {
        ColliderSettings s;
        s.shape = shape;
        s.layer = layer;
        physics.create_collider(s, {at, k_identity});
    }
    // Walker i of `count` spread over `roads` roads, `lane` metres off the road's centre line.
    BodyId walker(int i, int count, int roads, float lane, int layer, bool reach) {
        const int road = i % roads;
        const int per_road = (count + roads - 1) / roads;
        const float along =
            -85.0f + 170.0f * static_cast<float>(i / roads) / static_cast<float>(per_road);
        BodySettings b;
        b.freeze_rotation = true;
        const BodyId body =
            physics.create_body(b, {Vec3(along, 0.0f, -80.0f + 20.0f * road + lane), k_identity});
        ColliderSettings capsule;
        capsule.shape = Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f));
        capsule.layer = layer;
        physics.attach(physics.create_collider(capsule, {}), body, {});
        if (reach) {
            ColliderSettings trigger;
            trigger.shape = Shape::sphere(1.2f);
            trigger.is_trigger = true;
            trigger.layer = layer;
            physics.attach(physics.create_collider(trigger, {}), body, {});
        }
        return body;
    }
    // Soldiers at 8 m/s, civilians at 2 m/s, turning back every 5 s.
    void step() {
        const float dir = (step_count++ / 250) % 2 == 0 ? 1.0f : -1.0f;
        for (BodyId b : soldiers) walk(b, 8.0f * dir);
        for (BodyId b : civilians) walk(b, 2.0f * dir);
        physics.step(k_dt);
    }
    void walk(BodyId b, float speed) {
        physics.set_velocity(b, Vec3(speed, physics.velocity(b).y, 0.0f));
    }
    // The 23 rays of each soldier's sight, 15 m forward and 1.6 m around.
    void look() {
        const LayerMask mask = LayerMask::of({k_buildings, k_player});
        for (BodyId b : soldiers) {
            const Pose p = physics.pose(b);
            const Vec3 eye(p.position.x, 0.5f, p.position.z);
            const Vec3 f = Vec3(physics.velocity(b).x >= 0 ? 1.0f : -1.0f, 0.0f, 0.0f) * 15.0f;
            const Vec3 side(0.0f, 0.0f, 1.0f);
            for (float s : {0.0f, 0.5f, 1.0f, 1.5f, -0.5f, -1.0f, -1.5f})
                ray_hits += physics.raycast(eye, f + side * s, 15.0f, mask).has_value();
            for (int r = 0; r < 16; ++r) {
                const float a = 0.3927f * static_cast<float>(r);
                ray_hits += physics.raycast(eye, Vec3(std::cos(a), 0.0f, std::sin(a)), 1.6f, mask)
                                .has_value();
            }
        }
    }
};

// One fixed step of the simulation alone; the argument is the number of civilians.
void BM_PhysicsStepCity(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)));
    for (int i = 0; i < 500; ++i) city.step();
    for (auto _ : state) city.step();
    state.counters["bodies"] = static_cast<double>(25 + state.range(0));
}
BENCHMARK(BM_PhysicsStepCity)->Arg(24)->Arg(240)->Arg(2400)->Unit(benchmark::kMillisecond);

// The 25 x 23 sight rays of one fixed step.
void BM_SightRaysCity(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)));
    for (int i = 0; i < 100; ++i) city.step();
    for (auto _ : state) city.look();
    state.SetItemsProcessed(state.iterations() * 25 * 23);
}
BENCHMARK(BM_SightRaysCity)->Arg(240)->Unit(benchmark::kMicrosecond);

// Sphere overlap and upward sweep, as a player action and a character's ceiling check ask.
void BM_OverlapAndSweep(benchmark::State& state) {
    City city(240);
    for (int i = 0; i < 100; ++i) city.step();
    std::vector<ColliderId> found;
    const Vec3 at = city.physics.pose(city.soldiers[3]).position;
    for (auto _ : state) {
        city.physics.overlap_sphere(at, 5.0f, LayerMask::all(), found);
        benchmark::DoNotOptimize(city.physics.sphere_cast(at + Vec3(0, 1, 0), 0.4f, Vec3(0, 1, 0),
                                                          1.0f, LayerMask::all(),
                                                          QueryTriggers::ignore));
    }
}
BENCHMARK(BM_OverlapAndSweep)->Unit(benchmark::kMicrosecond);

// The civilians' loop of the city-worst workload, a 480 m rectangle of roads, with C kinematic
// walkers spread evenly along it (0.2 m apart at 2400, each capsule overlapping its neighbours),
// moved by code every step as their agents move them.
struct Crowd {
    PhysicsWorld physics;
    std::vector<BodyId> walkers;
    float travelled = 0.0f; // metres along the loop

    explicit Crowd(int count) {
        ColliderSettings ground;
        ground.shape = Shape::box(Vec3(200.0f, 1.0f, 200.0f));
        physics.create_collider(ground, {Vec3(0.0f, -0.5f, 0.0f), k_identity});
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const float h = 5.0f + static_cast<float>((7 * i + 13 * j) % 16);
                ColliderSettings building;
                building.shape = Shape::box(Vec3(10.0f, h, 10.0f));
                building.layer = k_buildings;
                physics.create_collider(
                    building, {Vec3(-90.0f + 20.0f * i, h / 2, -90.0f + 20.0f * j), k_identity});
            }
        BodySettings b;
        b.kind = BodyKind::kinematic;
        b.freeze_rotation = true;
        ColliderSettings capsule;
        capsule.shape = Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f));
        capsule.layer = k_civilians;
        for (int m = 0; m < count; ++m) {
            const BodyId body = physics.create_body(b, {at(m, count), k_identity});
            physics.attach(physics.create_collider(capsule, {}), body, {});
            walkers.push_back(body);
        }
    }
    // Walker m of `count`, `travelled` metres on from its start.
    Vec3 at(int m, int count) const {
        float d = std::fmod(480.0f * static_cast<float>(m) / static_cast<float>(count) + travelled,
                            480.0f);
        // The rectangle from grid point (1, 1) to (7, 7): -60..60 on both axes.
        const float side = std::floor(d / 120.0f);
        d -= side * 120.0f;
        if (side == 0) return {-60.0f + d, 0.0f, -60.0f};
        if (side == 1) return {60.0f, 0.0f, -60.0f + d};
        if (side == 2) return {60.0f - d, 0.0f, 60.0f};
        return {-60.0f, 0.0f, 60.0f - d};
    }
    // Every walker teleported 2 m/s on, then the step.
    void step() {
        travelled += 2.0f * k_dt;
        const int n = static_cast<int>(walkers.size());
        for (int m = 0; m < n; ++m) physics.set_pose(walkers[m], {at(m, n), k_identity});
        physics.step(k_dt);
    }
    // What each walker's motor asks every frame: a ground ray from 0.1 m up, 0.1 m long, and
    // an upward sweep for head room from inside its own capsule.
    int motor_queries() const {
        int grounded = 0;
        for (BodyId b : walkers) {
            const Vec3 p = physics.pose(b).position;
            grounded += physics.raycast(p + Vec3(0, 0.1f, 0), Vec3(0, -1, 0), 0.1f).has_value();
            benchmark::DoNotOptimize(physics.sphere_cast(p + Vec3(0, 0.2f, 0), 0.2f, Vec3(0, 1, 0),
                                                         1.6f, LayerMask::all(),
                                                         QueryTriggers::ignore));
        }
        return grounded;
    }
};

// One ground ray and one head-room sweep per walker; the argument is the crowd's size.
void BM_CrowdMotorQueries(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i) crowd.step();
    for (auto _ : state) benchmark::DoNotOptimize(crowd.motor_queries());
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_CrowdMotorQueries)->Arg(240)->Arg(2400)->Unit(benchmark::kMicrosecond);

// Every walker of the crowd teleported, then one fixed step.
void BM_CrowdKinematicStep(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i) crowd.step();
    for (auto _ : state) crowd.step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrowdKinematicStep)->Arg(240)->Arg(2400)->Unit(benchmark::kMicrosecond);

// One fixed step through the components: fields and moved objects taken over, the step, the
// objects of dynamic bodies moved, hooks delivered. The argument is the number of walkers, each
// an object with a body, a capsule and a reach trigger on a child.
void BM_PhysicsSystemStep(benchmark::State& state) {
    World world;
    auto& physics = world.add_system<PhysicsSystem>();
    SceneObject& ground = world.create_object("ground");
    ground.set_position(Vec3(0.0f, -0.5f, 0.0f));
    ground.add_component<BoxCollider>().size = Vec3(200.0f, 1.0f, 200.0f);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < state.range(0); ++i) {
        // Nine roads of five lanes 1.6 m apart, walkers evenly along each lane.
        const int lane = i % 45, per_lane = static_cast<int>((state.range(0) + 44) / 45);
        const Vec3 at(-85.0f + 170.0f * static_cast<float>(i / 45) / static_cast<float>(per_lane),
                      0.0f,
                      -80.0f + 20.0f * static_cast<float>(lane / 5) +
                          1.6f * static_cast<float>(lane % 5 - 2));
        Rigidbody& body = test::add_character(world, at);
        bodies.push_back(&body);
    }
    long n = 0;
    const auto one_step = [&] {
        const float dir = (n++ / 250) % 2 == 0 ? 2.0f : -2.0f;
        for (Rigidbody* b : bodies) b->set_velocity(Vec3(dir, b->velocity().y, 0.0f));
        physics.fixed_step(k_dt);
        physics.after_fixed_step();
    };
    for (int i = 0; i < 500; ++i) one_step();
    for (auto _ : state) one_step();
}
BENCHMARK(BM_PhysicsSystemStep)->Arg(240)->Arg(2400)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace toni
