#include "platform/physics/planned_queries.h"

#include "platform/core/behaviour.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace toni {
namespace {

using Lines = std::vector<std::string>;

// Plans a ray down and a sphere cast up from its object, and asks them in its update: as
// planned, or changed on the way (an object moved before asking, a longer ray, the world's
// trigger setting flipped in the middle of the pass).
class Probe : public Behaviour, private QueryPlanner {
public:
    explicit Probe(Lines& out) : out_(&out) {}
    float reach = 2.0f;
    bool lifts_itself = false;
    bool flips_triggers = false;

    void on_enable() override { join_planning(world(), k_slots, PlanningPass::update, true); }
    void on_disable() override { leave_planning(); }
    void plan_queries() override {
        plan_raycast(k_down, object().position(), Vec3(0, -1, 0), 2.0f, LayerMask::all());
        plan_sphere_cast(k_up, object().position(), 0.2f, Vec3(0, 1, 0), 3.0f, LayerMask::all());
    }
    void update() override {
        if (lifts_itself) object().set_position(object().position() + Vec3(0, 10, 0));
        if (flips_triggers) {
            PhysicsWorld& physics = world().system<PhysicsSystem>()->simulation();
            physics.set_queries_hit_triggers(!physics.queries_hit_triggers());
        }
        const Vec3 at = object().position();
        const auto down = raycast(world(), k_down, at, Vec3(0, -1, 0), reach, LayerMask::all());
        const auto up = sphere_cast(world(), k_up, at, 0.2f, Vec3(0, 1, 0), 3.0f, LayerMask::all());
        const bool meets =
            sphere_cast_meets(world(), k_up, at, 0.2f, Vec3(0, 1, 0), 3.0f, LayerMask::all());
        out_->push_back(
            object().name() + " down " +
            (down ? down->collider->object().name() + " " + std::to_string(down->distance)
                  : std::string("-")) +
            " up " +
            (up ? up->collider->object().name() + " " + std::to_string(up->distance)
                : std::string("-")) +
            (meets ? " meets" : ""));
    }

private:
    enum { k_down, k_up, k_slots };
    Lines* out_;
};

void box(World& world, const char* name, const Vec3& at, const Vec3& size, bool trigger = false) {
    SceneObject& o = world.create_object(name);
    o.set_position(at);
    auto& c = o.add_component<BoxCollider>();
    c.size = size;
    c.is_trigger = trigger;
}

// What a crowd of probes over the ground heard in two frames: half of them stand under a roof,
// a third over a trigger pad; probe 300 turns triggers off in the first and on in the second.
// Enough of them for their answers to be shared among the workers.
Lines probe_frames(int threads) {
    set_worker_threads(threads);
    World world;
    world.add_system<PhysicsSystem>();
    box(world, "ground", Vec3(0, -0.5f, 0), Vec3(200, 1, 200));
    box(world, "roof", Vec3(-25, 3, 0), Vec3(50, 0.5f, 100));
    box(world, "pad", Vec3(0, 0.5f, -30), Vec3(100, 0.2f, 40), true);
    world.step(0.0);
    world.step(0.05); // the boxes join the physics at its first steps
    Lines out;
    for (int i = 0; i < 600; ++i) {
        SceneObject& o = world.create_object("p" + std::to_string(i));
        o.set_position(Vec3(-45.0f + 0.15f * static_cast<float>(i), 1.5f,
                            -45.0f + static_cast<float>(i % 90)));
        auto& probe = o.add_component<Probe>(out);
        probe.reach = i == 100 ? 4.0f : 2.0f;
        probe.lifts_itself = i == 200;
        probe.flips_triggers = i == 300;
    }
    world.step(1.0 / 60.0);
    world.step(1.0 / 60.0);
    set_worker_threads(0);
    return out;
}

// Answered ahead over the workers or asked at each probe's turn, every answer is the one the
// world gives at that moment.
TEST(PlannedQueries, AnswersAreTheSameOnAnyThreadCount) {
    const Lines one = probe_frames(1);
    ASSERT_EQ(one.size(), 1200u);
    EXPECT_EQ(probe_frames(4), one);
    // The scene asks what it means to: the roof over the first half, the pad seen while
    // triggers are on, the lifted probe far above everything, the longer ray as far as planned.
    const std::pair<std::size_t, const char*> expected[] = {
        {0, "p0 down pad 0.900000 up roof 1.050000 meets"},
        {100, "p100 down pad 0.900000 up roof 1.050000 meets"},
        {200, "p200 down - up -"},
        {360, "p360 down ground 1.500000 up -"},
        {600, "p0 down ground 1.500000 up roof 1.050000 meets"},
        {960, "p360 down pad 0.900000 up -"},
    };
    for (const auto& [i, line] : expected) EXPECT_EQ(one[i], line) << i;
}

} // namespace
} // namespace toni
