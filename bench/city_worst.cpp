// The city at its worst: 25 soldiers casting the whole sight pattern every physics step and
// crowds of civilians walking their loop, on the real services (physics rays, navigation
// agents, the character motor).
#include "bench/city_worst.h"

#include "game/shared/mThirdPersonCharacter.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/planned_queries.h"
#include "platform/physics/queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace toni::bench {
namespace {

// Layer numbers that sort objects for the sight mask. Nothing in this workload is placed on the
// player layer, so sight rays can only meet buildings.
constexpr int k_ground = 8, k_buildings = 9, k_player = 10, k_soldiers = 11, k_civilians = 12;

using Grid = std::array<int, 2>;
// The soldiers' 41-point tour and the civilians' 24-point loop, in road intersections.
const std::vector<Grid> k_tour = {
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {8, 1}, {8, 2}, {8, 3},
    {8, 4}, {8, 5}, {8, 6}, {8, 7}, {8, 8}, {7, 8}, {6, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8},
    {1, 8}, {0, 8}, {0, 7}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {5, 5}, {4, 5},
    {3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}};
// Both lists are closed: the last point leads back to the first. Here that makes 24 legs of 20 m,
// 480 m in all, and the spawning code below relies on the sizes 41 and 24.
const std::vector<Grid> k_loop = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {7, 2},
                                  {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {6, 7}, {5, 7}, {4, 7},
                                  {3, 7}, {2, 7}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}};

// Turns an intersection into a world position on the ground: {0, 0} is (-80, 0, -80) and {8, 8} is
// (80, 0, 80), 20 m between neighbours.
Vec3 at(const Grid& g) {
    return {-80.0f + 20.0f * g[0], 0.0f, -80.0f + 20.0f * g[1]};
}

// One instance is shared by all walkers through a pointer. The fields are plain numbers without
// locking, so the callbacks that add to them must not run at the same time.
struct Totals {
    uint64_t rays = 0, ray_hits = 0, waypoints = 0;
    double soldiers_m = 0, civilians_m = 0;
};

// The sight pattern: rays 1-7 along the forward direction and beside it, 15 m; 8-23 all round,
// 1.6 m.
constexpr int k_fan_rays = 7, k_sight_rays = 23;
// Added to the x of a forward vector already scaled to 15. For a soldier facing along z, an offset
// of 1.5 tilts the ray by about 5.7 degrees.
constexpr float k_fan_offsets[k_fan_rays] = {0, 0.5f, 1, 1.5f, -0.5f, -1, -1.5f};
// Directions in world axes, which do not turn with the soldier. Their own lengths differ, (1.1, 0,
// 0.5) being about 1.2, so sight_ray gives the 1.6 m reach separately.
const Vec3 k_side_rays[k_sight_rays - k_fan_rays] = {
    {-1.6f, 0, 0}, {-1.1f, 0, 0.5f},  {-0.6f, 0, 1},  {-0.1f, 0, 1.5f},
    {1.6f, 0, 0},  {1.1f, 0, -0.5f},  {0.6f, 0, -1},  {0.1f, 0, -1.5f},
    {1.6f, 0, 0},  {1.1f, 0, 0.5f},   {0.6f, 0, 1},   {0.1f, 0, 1.5f},
    {-1.6f, 0, 0}, {-1.1f, 0, -0.5f}, {-0.6f, 0, -1}, {-0.1f, 0, -1.5f}};

// Walks a loop of waypoints: the next one once closer than 1 m, the agent's path, the motor.
// Soldiers look with the sight pattern every physics step, planned like the game's queries.
struct Walker : Behaviour, QueryPlanner {
    // Not owned; the list must outlive the walker.
    const std::vector<Grid>* loop = nullptr;
    // Index into the loop of the waypoint being walked to, not of the one last reached.
    int target = 0;
    bool soldier = false;
    Totals* totals = nullptr;
    NavMeshAgent* agent = nullptr;
    mThirdPersonCharacter* motor = nullptr;
    // Position at the previous update, from which the walked distance is summed.
    Vec3 last{0.0f};

    // Looks up its sibling components once, so the agent and motor must already be on the object,
    // and loop and target must be set, before the first frame runs.
    void start() override {
        agent = object().get_component<NavMeshAgent>();
        motor = object().get_component<mThirdPersonCharacter>();
        last = object().position();
        agent->set_destination(at((*loop)[target]));
        // Announces as many rays as plan_queries fills in. Civilians never join, since they cast
        // nothing.
        if (soldier) join_planning(world(), k_sight_rays, PlanningPass::fixed_update, true);
    }

    void update() override {
        const Vec3 p = object().position();
        const Vec3 goal = at((*loop)[target]);
        (soldier ? totals->soldiers_m : totals->civilians_m) +=
            std::hypot(p.x - last.x, p.z - last.z);
        // Distance is measured from where the object really got to, not from the requested
        // velocity, so a walker that is held up adds nothing.
        last = p;
        // Height is left out, so only the distance on the ground plane decides arrival.
        if (std::hypot(p.x - goal.x, p.z - goal.z) < 1.0f) {
            ++totals->waypoints;
            // Wraps at the end of the list: on the 41-point tour, index 40 is followed by 0.
            target = (target + 1) % static_cast<int>(loop->size());
            agent->set_destination(at((*loop)[target]));
        }
        motor->Move(agent->desired_velocity(), false, false);
        // The workload's walkers face where they go at once; the motor turns only so fast.
        const Vec3 v = agent->velocity();
        // Below about 1 mm/s the direction means nothing, so the old heading stays. Yaw 0 faces
        // +z, and a velocity along +x gives 90 degrees.
        if (v.x * v.x + v.z * v.z > 1e-6f)
            object().set_rotation(glm::angleAxis(std::atan2(v.x, v.z), Vec3(0, 1, 0)));
    }

    static LayerMask sight_mask() { return LayerMask::of({k_buildings, k_player}); }
    // Eye height is fixed in world space, half a metre above the ground's top at y = 0 and below
    // the roof of even the lowest building.
    Vec3 eye() const {
        const Vec3 p = object().position();
        return {p.x, 0.5f, p.z};
    }
    // Ray `i` of the pattern: its direction and length.
    std::pair<Vec3, float> sight_ray(int i, const Vec3& forward) const {
        if (i < k_fan_rays) return {forward + Vec3(k_fan_offsets[i], 0, 0), 15.0f};
        return {k_side_rays[i - k_fan_rays], 1.6f};
    }

    // Must describe the same rays under the same indices as fixed_update casts. Both therefore
    // build them from eye, sight_ray and sight_mask; change one side and the other has to follow.
    void plan_queries() override {
        const Vec3 from = eye(), f = object().forward() * 15.0f;
        for (int i = 0; i < k_sight_rays; ++i) {
            const auto [dir, length] = sight_ray(i, f);
            plan_raycast(i, from, dir, length, sight_mask());
        }
    }

    // The sight pattern, every physics step.
    void fixed_update() override {
        // Civilians share this behaviour but do not look, so they leave before touching the ray
        // counters.
        if (!soldier) return;
        const Vec3 from = eye(), f = object().forward() * 15.0f;
        for (int i = 0; i < k_sight_rays; ++i) {
            const auto [dir, length] = sight_ray(i, f);
            ++totals->rays;
            if (auto hit = raycast(world(), i, from, dir, length, sight_mask()))
                if (hit->collider->object().layer() == k_buildings) ++totals->ray_hits;
        }
    }
};

SceneObject& box(World& world, const std::string& name, const Vec3& centre, const Vec3& size,
                 int layer) {
    // Built detached and adopted last, so the object enters the world with its position, layer and
    // collider size already set.
    auto& o = world.create_detached(name, nullptr);
    o.set_position(centre);
    o.set_layer(layer);
    o.add_component<BoxCollider>().size = size;
    world.adopt(o);
    return o;
}

// Spawns one walker at start, already turned towards waypoint target. The loop and totals are kept
// by address, so both must stay alive while the world is stepped.
void character(World& world, Totals& totals, const std::vector<Grid>& loop, int target,
               const Vec3& start, bool soldier) {
    auto& o = world.create_detached(soldier ? "soldier" : "civilian", nullptr);
    o.set_layer(soldier ? k_soldiers : k_civilians);
    o.set_position(start);
    const Vec3 to = at(loop[target]) - start;
    o.set_rotation(glm::angleAxis(std::atan2(to.x, to.z), Vec3(0, 1, 0)));
    auto& capsule = o.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    // Walkers pass through each other: kinematic bodies, moved by their agents.
    o.add_component<Rigidbody>().is_kinematic = true;
    o.add_component<Animator>().controller_name = "civilian";
    auto& agent = o.add_component<NavMeshAgent>();
    // A 20 m leg takes a soldier about 2.5 s and a civilian about 10 s.
    agent.speed = soldier ? 8.0f : 2.0f;
    agent.acceleration = 1e4f; // constant speed along the path
    // Waypoints are passed through, not stopped at, so slowing down near each one would break the
    // constant speed.
    agent.auto_braking = false;
    // Walker::update sets the heading itself; a second writer would compete with it.
    agent.update_rotation = false;
    o.add_component<mThirdPersonCharacter>();
    auto& w = o.add_component<Walker>();
    w.loop = &loop;
    w.target = target;
    w.soldier = soldier;
    w.totals = &totals;
    world.adopt(o);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

// Setup order matters: services first, then the static city, the navigation mesh made from it, and
// the walkers that need the mesh. Startup time covers all of this plus the probes and the first
// frame, while wall time covers only the measured frames.
std::string run_city_worst(const CityWorstOptions& options) {
    clear_log_sinks();
    register_platform_types();
    const auto t0 = std::chrono::steady_clock::now();
    World world;
    install_services(world);
    Totals totals;

    box(world, "ground", {0, -0.5f, 0}, {200, 1, 200}, k_ground);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // Heights run from 5 to 20 m and follow from the indices alone, so every run gets the
            // same city: i = 1, j = 2 gives 33 % 16 = 1, so 6 m.
            const float h = 5.0f + static_cast<float>((7 * i + 13 * j) % 16);
            // Centring at h / 2 stands the building on the ground. Blocks 10 m wide at 20 m
            // spacing leave 10 m roads, whose crossings are the points returned by at.
            box(world, "building", {-90.0f + 20 * i, h / 2, -90.0f + 20 * j}, {10, h, 10},
                k_buildings);
        }

    const auto t_nav = std::chrono::steady_clock::now();
    NavGeometry geometry;
    // Gathered while only the ground and buildings exist, so no walker's capsule can end up in the
    // mesh input.
    gather_static_colliders(world, geometry);
    world.system<NavigationSystem>()->build(geometry);
    const double navmesh_s = seconds_since(t_nav);

    for (int k = 0; k < 25; ++k) {
        // Since 5 and 41 share no factor, the 25 soldiers start at different points: k = 8 gives
        // 40 and k = 9 wraps to 4.
        const int from = (5 * k) % 41;
        character(world, totals, k_tour, (from + 1) % 41, at(k_tour[from]), true);
    }
    const int c = options.civilians;
    for (int m = 0; m < c; ++m) {
        // Spreads the civilians evenly, 480 / c metres apart. With c = 100, m = 5 gives leg 120 /
        // 100 = 1 and fraction 20 / 100 = 0.2, which is 4 m into the second leg. With no civilians
        // the loop body, and so the division, never runs.
        const int leg = (24 * m) / c;
        const float f = static_cast<float>((24 * m) % c) / static_cast<float>(c);
        const Vec3 a = at(k_loop[leg]), b = at(k_loop[(leg + 1) % 24]);
        character(world, totals, k_loop, (leg + 1) % 24, a + (b - a) * f, false);
    }

    // Probes of the sight mask before the clock starts.
    const LayerMask mask = LayerMask::of({k_buildings, k_player});
    // The four listed rays should each meet a building, and the fifth, straight down onto a
    // crossing, finds only ground, which the mask leaves out. The expected result is 4 hits and 1
    // miss; anything else points to a changed city or mask.
    int probe_hits = 0, probe_misses = 0;
    const std::pair<Vec3, Vec3> probes[] = {{{-80, 0.5f, -90}, {-1, 0, 0}},
                                            {{-80, 0.5f, -90}, {1, 0, 0}},
                                            {{-90, 0.5f, -80}, {0, 0, -1}},
                                            {{-10, 30, -10}, {0, -1, 0}}};
    for (auto& [from, dir] : probes)
        (physics::raycast(world, from, dir, 100, mask) ? probe_hits : probe_misses)++;
    (physics::raycast(world, {0, 30, 0}, {0, -1, 0}, 100, mask) ? probe_hits : probe_misses)++;

    world.step(0); // the first frame: every start
    const double startup_s = seconds_since(t0);

    // Taken after the first frame, so the reported physics steps belong to the timed frames alone.
    const uint64_t steps_before = world.fixed_step_count();
    const auto t_run = std::chrono::steady_clock::now();
    // Each frame advances a fixed 1/60 s however long it takes to compute, so the simulated time
    // depends only on the frame count.
    for (int i = 0; i < options.frames; ++i) world.step(1.0 / 60.0);
    const double wall_s = seconds_since(t_run);

    rusage usage{};
    // The peak memory read here is that of the whole process up to now, setup and mesh building
    // included.
    getrusage(RUSAGE_SELF, &usage);
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "{\"workload\":\"city-worst\",\"civilians\":%d,\"frames\":%d,\"physics_steps\":%llu,"
        "\"wall_s\":%.3f,\"ms_per_frame\":%.4f,\"startup_s\":%.3f,\"navmesh_build_s\":%.3f,"
        "\"rays_cast\":%llu,\"ray_hits\":%llu,\"waypoints_reached\":%llu,"
        "\"walked_soldiers_m\":%.3f,\"walked_civilians_m\":%.3f,\"navmesh\":\"recast\","
        "\"probe_hits\":%d,\"probe_misses\":%d,\"peak_rss_kb\":%ld,\"cores\":%u,\"threads\":%d}",
        c, options.frames, static_cast<unsigned long long>(world.fixed_step_count() - steps_before),
        wall_s, 1000.0 * wall_s / options.frames, startup_s, navmesh_s,
        static_cast<unsigned long long>(totals.rays),
        static_cast<unsigned long long>(totals.ray_hits),
        static_cast<unsigned long long>(totals.waypoints), totals.soldiers_m, totals.civilians_m,
        probe_hits, probe_misses, usage.ru_maxrss, std::thread::hardware_concurrency(),
        worker_threads());
    // Converts the local buffer into a string of its own, so nothing refers to the buffer after
    // the return.
    return line;
}

} // namespace toni::bench
