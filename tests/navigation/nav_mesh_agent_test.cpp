/*
 * Drives walking agents across a small city built from boxes and checks how an agent and its scene
 * object move each other. A typical test builds the mesh, spawns a walker, gives it a destination,
 * steps the world and compares the position with speed times elapsed time. Order matters: a
 * destination is refused until the agent stands on a mesh, and an accepted one becomes a path only
 * in the next step. The last tests load a scene with its own geometry source and compare a crowd
 * across thread counts.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/navigation/navigation_system.h"
#include "tests/navigation/city.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace toni {
namespace {

float flat_distance(const Vec3& a, const Vec3& b) {
    return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z));
}

// The 3 x 3 block city of the crowd tests: crossings at (+-10, 0, +-10), streets 10 m wide.
class AgentWorld : public testing::TestWorld {
protected:
    // The world lives in the base class, so it is ready before this reference is bound to the
    // system it holds.
    AgentWorld() : nav(world.add_system<NavigationSystem>()) {}

    // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on without a
    // mesh.
    void build_city() { ASSERT_TRUE(nav.build(test::box_city(3))); }

    // The object is moved before the agent is added, because adding the component already places
    // it on the mesh nearest to where the object then is.
    NavMeshAgent& spawn(const Vec3& position, float speed = 2.0f) {
        SceneObject& o = world.create_object("walker");
        o.set_position(position);
        auto& agent = o.add_component<NavMeshAgent>();
        agent.speed = speed;
        // Full speed within the first frame: 2 m/s in 1/60 s needs 120 m/s², far below this.
        // Distances can then be checked as plain speed times time.
        agent.acceleration = 1e6f;
        agent.auto_braking = false;
        return agent;
    }

    NavigationSystem& nav;
};

TEST_F(AgentWorld, EnablingPlacesTheObjectOnTheMesh) {
    build_city();
    // Spawned 0.6 m above the street and set down at height 0 without any step.
    NavMeshAgent& agent = spawn({-10, 0.6f, -10});
    EXPECT_TRUE(agent.is_on_navmesh());
    EXPECT_EQ(agent.object().position().y, 0.0f);
    EXPECT_LT(flat_distance(agent.object().position(), {-10, 0, -10}), 1e-3f);

    // Off, the agent reports nothing and refuses destinations; on again, it is placed anew.
    agent.set_enabled(false);
    EXPECT_FALSE(agent.is_on_navmesh());
    EXPECT_FALSE(agent.set_destination({10, 0, -10}));
    EXPECT_EQ(agent.remaining_distance(), 0.0f);
    agent.object().set_position({-14.9f, 0.6f, -20}); // 0.1 m from the wall of block (0, 0)
    agent.set_enabled(true);
    EXPECT_TRUE(agent.is_on_navmesh());
    // The wall stands at x = -15 and the mesh keeps 0.5 m clear of it, which gives -14.5; the
    // tolerance allows about one 0.25 m cell.
    EXPECT_NEAR(agent.object().position().x, -14.5f, 0.26f);
}

TEST_F(AgentWorld, AgentsWaitingForTheMeshArePlacedWhenItIsBuilt) {
    NavMeshAgent& agent = spawn({10, 0.6f, 10});
    EXPECT_FALSE(agent.is_on_navmesh());
    EXPECT_FALSE(agent.set_destination({-10, 0, 10}));
    // Building places agents that were enabled earlier, again without a step; clearing the mesh
    // takes them off just as promptly.
    build_city();
    EXPECT_TRUE(agent.is_on_navmesh());
    EXPECT_EQ(agent.object().position().y, 0.0f);
    nav.clear();
    EXPECT_FALSE(agent.is_on_navmesh());
}

// Records, in its update, what its agent reported.
class Patroller : public Behaviour {
public:
    void update() override {
        NavMeshAgent* agent = object().get_component<NavMeshAgent>();
        // Read before asking, so it holds the state the frame began its updates with. The value
        // after asking goes to its own field.
        seen_pending.push_back(agent->path_pending());
        // A refused request is tried again in the next update; an accepted one is never repeated,
        // as that would make the path pending anew.
        if (!asked) asked = agent->set_destination({10, 0, -10});
        pending_after_asking = agent->path_pending();
    }
    std::vector<bool> seen_pending;
    bool asked = false;
    bool pending_after_asking = false;
};

TEST_F(AgentWorld, PathAskedForInUpdateIsPendingForTheRestOfThatFrame) {
    build_city();
    NavMeshAgent& agent = spawn({-10, 0, -10});
    auto& patroller = agent.object().add_component<Patroller>();
    step(); // start, then the first update asks
    EXPECT_TRUE(patroller.asked);
    EXPECT_TRUE(patroller.pending_after_asking);
    EXPECT_TRUE(agent.path_pending());
    // Zero here means "not known yet", although the goal is 20 m away. Code that waits for arrival
    // has to look at path_pending() first.
    EXPECT_EQ(agent.remaining_distance(), 0.0f);
    step(); // the navigation phase computes it and walks one frame
    ASSERT_EQ(patroller.seen_pending.size(), 2u);
    // Entry 1 comes from the second update. It is already false there, so the navigation phase
    // runs ahead of the updates in a frame.
    EXPECT_FALSE(patroller.seen_pending[1]);
    EXPECT_NEAR(agent.remaining_distance(), 20.0f - 2.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(agent.object().position().x, -10.0f + 2.0f / 60.0f, 1e-3f);
}

TEST_F(AgentWorld, MovesTheObjectAndTakesItsOtherMoves) {
    build_city();
    NavMeshAgent& agent = spawn({-10, 0, -10});
    SceneObject& o = agent.object();
    ASSERT_TRUE(agent.set_destination({10, 0, -10}));
    // The path is computed and walked in the same frame, so no time is lost: 1 s at 2 m/s takes x
    // from -10 to -8.
    run_seconds(1.0);
    EXPECT_NEAR(o.position().x, -8.0f, 1e-3f);
    // Something else moves the object: the agent goes on from there.
    o.set_position({-5, 0.5f, -12});
    step();
    // From (-5, -12) to (10, -10) the way runs slightly off the x axis, so x gains a little under
    // 2/60 m; hence the wider tolerance.
    EXPECT_NEAR(o.position().x, -5.0f + 2.0f / 60.0f, 1e-2f);
    EXPECT_EQ(o.position().y, 0.0f);
    // About 15 m are left, some 7.6 s at 2 m/s, so 10 s include a rest at the goal.
    run_seconds(10.0);
    EXPECT_LT(flat_distance(o.position(), {10, 0, -10}), 1e-3f);
    EXPECT_EQ(agent.desired_velocity(), Vec3(0.0f));
}

TEST_F(AgentWorld, PositionAndRotationUpdatesCanBeSwitchedOff) {
    build_city();
    struct Case {
        bool update_position;
        bool update_rotation;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.update_position << c.update_rotation);
        NavMeshAgent& agent = spawn({-10, 0, -10});
        SceneObject& o = agent.object();
        agent.update_position = c.update_position;
        agent.update_rotation = c.update_rotation;
        // Fast enough to finish the turn well within the second; otherwise the facing would still
        // lag behind the walk.
        agent.angular_speed = 1e4f;
        const Vec3 start = o.position();
        ASSERT_TRUE(agent.set_destination({10, 0, -10}));
        run_seconds(1.0);
        // The agent walks either way; the object follows only with position updates on.
        EXPECT_NEAR(agent.next_position().x, -8.0f, 1e-3f);
        EXPECT_NEAR(o.position().x, c.update_position ? -8.0f : start.x, 1e-3f);
        // Walking along +x: facing +x with rotation updates on, else still +z.
        const Vec3 facing = o.forward();
        EXPECT_NEAR(facing.x, c.update_rotation ? 1.0f : 0.0f, 1e-4f);
        // Each case clears its walker away, since the next one spawns at the same crossing.
        world.destroy(o);
        step();
    }
}

TEST_F(AgentWorld, NoWalkWhileTimeStandsStill) {
    build_city();
    NavMeshAgent& agent = spawn({-10, 0, -10});
    ASSERT_TRUE(agent.set_destination({10, 0, -10}));
    // Only the walk depends on scaled time: the path is still computed, so it is no longer pending
    // after the run.
    world.set_time_scale(0.0f);
    run_seconds(1.0);
    EXPECT_FALSE(agent.path_pending());
    EXPECT_LT(flat_distance(agent.object().position(), {-10, 0, -10}), 1e-4f);
}

TEST_F(AgentWorld, StoppedAgentKeepsItsPath) {
    build_city();
    NavMeshAgent& agent = spawn({-10, 0, -10});
    ASSERT_TRUE(agent.set_destination({10, 0, -10}));
    run_seconds(1.0);
    // Stopping holds the path, so going on needs no new destination: x is -8 after one second,
    // still -8 after two and -6 after three.
    agent.is_stopped = true;
    run_seconds(1.0);
    EXPECT_NEAR(agent.object().position().x, -8.0f, 1e-2f);
    EXPECT_TRUE(agent.has_path());
    EXPECT_EQ(agent.desired_velocity(), Vec3(0.0f));
    agent.is_stopped = false;
    run_seconds(1.0);
    EXPECT_NEAR(agent.object().position().x, -6.0f, 1e-2f);
}

TEST_F(AgentWorld, WarpMovesTheObject) {
    build_city();
    NavMeshAgent& agent = spawn({-10, 0, -10});
    ASSERT_TRUE(agent.set_destination({10, 0, -10}));
    run_seconds(0.5);
    ASSERT_TRUE(agent.warp({10, 0.6f, 10}));
    EXPECT_LT(flat_distance(agent.object().position(), {10, 0, 10}), 1e-3f);
    EXPECT_FALSE(agent.has_path());
    // A leftover destination would pull the object about 1 m away in this half second.
    run_seconds(0.5);
    EXPECT_LT(flat_distance(agent.object().position(), {10, 0, 10}), 1e-3f);
}

TEST_F(AgentWorld, SceneLoadBuildsTheMeshFromTheGeometrySource) {
    // The scene file refers to navigation components, so their types are registered before it is
    // loaded.
    register_navigation_types();
    int builds = 0;
    nav.set_geometry_source([&](World&, NavGeometry& out) {
        ++builds;
        out = test::box_city(3);
    });
    world.load_scene_file_now(std::string(TONI_NAV_FIXTURES) + "/walker.json");
    EXPECT_EQ(builds, 1);
    ASSERT_NE(nav.mesh(), nullptr);
    SceneObject* walker = world.find("walker");
    ASSERT_NE(walker, nullptr);
    NavMeshAgent* agent = walker->get_component<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 2.0f);
    EXPECT_EQ(agent->stopping_distance, 0.5f);
    EXPECT_FALSE(agent->auto_braking);
    EXPECT_FALSE(agent->update_rotation);
    EXPECT_TRUE(agent->is_on_navmesh());
    EXPECT_EQ(walker->position().y, 0.0f);
    ASSERT_TRUE(agent->set_destination({-10, 0, 10}));
    run_seconds(12.0);
    // The walk ends at the stopping distance, and the remaining half metre stays in the reading
    // instead of dropping to zero.
    EXPECT_NEAR(agent->remaining_distance(), 0.5f, 0.05f);
    EXPECT_EQ(agent->desired_velocity(), Vec3(0.0f));
}

// A crowd split over the workers, in small chunks, ends the same on one thread and on four:
// on its own objects, with two agents on one object, and with an agent below another's object.
TEST_F(AgentWorld, CrowdWalksTheSameOnAnyThreadCount) {
    build_city();
    enum class Layout { own_objects, shared_object, child_object };
    for (Layout layout : {Layout::own_objects, Layout::shared_object, Layout::child_object}) {
        std::vector<std::vector<Vec3>> runs;
        for (int threads : {1, 4}) {
            set_worker_threads(threads);
            set_small_chunks(true);
            std::vector<NavMeshAgent*> crowd;
            for (int i = 0; i < 300; ++i) {
                // Spreads the crowd evenly from -14 to just under 14: i = 0 gives -14, i = 150
                // gives 0, i = 299 gives about 13.9.
                const float along = -14.0f + 28.0f * static_cast<float>(i) / 300.0f;
                crowd.push_back(&spawn({along, 0, i % 2 ? -10.0f : 10.0f}, 1.0f + (i % 5)));
                // Goals mirror the starts through the city's centre, so the two rows have to cross
                // each other.
                crowd.back()->set_destination({-along, 0, i % 2 ? 10.0f : -10.0f});
            }
            if (layout == Layout::shared_object) {
                // Two agents now write to the same object, so the result depends on the order of
                // their writes.
                auto& second = crowd[7]->object().add_component<NavMeshAgent>();
                second.set_destination({10, 0, 10});
            } else if (layout == Layout::child_object) {
                // Moving the parent also carries the child, so these two objects cannot be treated
                // as independent.
                crowd[9]->object().set_parent(&crowd[8]->object());
            }
            run_seconds(3.0);
            // Guards against an empty success: a crowd that never moved would also match between
            // the runs.
            EXPECT_GT(flat_distance(crowd[0]->object().position(), {-14, 0, 10}), 2.0f);
            std::vector<Vec3> ends;
            for (NavMeshAgent* a : crowd) {
                ends.push_back(a->object().position());
                ends.push_back(a->object().forward());
            }
            runs.push_back(ends);
            // Only roots are destroyed directly; the child goes with its parent. It is still read
            // after that parent was destroyed, so the loop relies on objects lasting until the
            // step below.
            for (NavMeshAgent* a : crowd)
                if (!a->object().parent()) world.destroy(a->object());
            step();
        }
        // Compared exactly, without tolerance: even a different order of float operations would
        // show.
        EXPECT_EQ(runs[0], runs[1]) << "layout " << static_cast<int>(layout);
    }
    // These settings are global and outlast the fixture. The checks above do not abort the test,
    // so a mismatch still gets here to reset them.
    set_worker_threads(0);
    set_small_chunks(false);
}

} // namespace
} // namespace toni
