/*
 * Runs the animation phase through whole world frames. A test creates objects with an Animator,
 * writes parameters, fields or object state, calls step() or run_frames(), then reads back the
 * clip, the position or what a hook recorded. A parameter write only stores a value and the phase
 * acts on it, so clip checks come after a step. Animators take their turns in creation order,
 * which the tests with hooks on several objects rely on. Some tests change worker settings that
 * live outside the fixture, and put them back to 0 and false themselves. The scene tests at the
 * end go through a JSON file instead of direct calls.
 */
#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/animation/controller_library.h"
#include "platform/core/behaviour.h"
#include "platform/core/scene_file.h"
#include "platform/core/workers.h"
#include "tests/support/test_world.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace toni {
namespace {

using testing::TestWorld;

// Stand (default) and Walk, which moves 2 units/s along its own forward axis.
std::shared_ptr<const AnimatorController> walker() {
    // Each call parses a new controller, so two walkers do not share one as animators from the
    // library do. There is no transition back to Stand: once "walk" has been taken, the animator
    // keeps walking even if the parameter is cleared.
    return std::make_shared<const AnimatorController>(parse_animator_controller(R"({
      "parameters": [{"name": "walk", "type": "bool"}],
      "default_state": "Stand",
      "states": [
        {"name": "Stand", "clip": {"name": "standing", "length": 1, "loop": true}},
        {"name": "Walk", "clip": {"name": "walking", "length": 1, "loop": true, "root_motion": [0, 0, 2]}}
      ],
      "transitions": [{"from": "Stand", "to": "Walk", "conditions": [{"parameter": "walk", "mode": "true"}]}]
    })",
                                                                                "walker",
                                                                                "walker"));
}

// Answering true to has_root_motion_hook() is enough to take the root motion away from the object.
// This hook does not apply it, so an object carrying an enabled MotionHook stays where it is.
struct MotionHook : Behaviour {
    int calls = 0;
    Vec3 seen{0.0f};
    bool has_root_motion_hook() const override { return true; }
    void on_animator_move() override {
        ++calls;
        // The delta is read inside the call, which shows that it is already filled in when the
        // hooks run. The component is used unchecked, so a MotionHook belongs on an object that
        // has an Animator.
        seen = object().get_component<Animator>()->delta_position();
    }
};

class AnimatorTest : public TestWorld {
protected:
    // The registry is shared while a fixture is built anew for each test, so the registration is
    // repeated within one process and has to tolerate that. It is also what lets the scene tests
    // name "Animator" as a component type.
    AnimatorTest() {
        register_animation_types(Registry::shared());
        world.add_system<AnimationSystem>();
    }

    // The name "walker" selects the inline controller above; any other name goes to the library
    // and needs a shipped file. The object is in the world before it gets its controller. Object
    // names may repeat, as in the crowds, and the returned reference is good until the object is
    // destroyed.
    Animator& make(const std::string& controller, const std::string& name = "o") {
        SceneObject& o = world.create_object(name);
        auto& a = o.add_component<Animator>();
        if (controller == "walker")
            a.set_controller(walker());
        else
            a.set_controller(ControllerLibrary::shared().get(controller));
        return a;
    }
    AnimationSystem& system() { return *world.system<AnimationSystem>(); }
};

TEST_F(AnimatorTest, ParameterIsSeenAtTheNextAnimationPhase) {
    Animator& a = make("player");
    a.set_bool("attack_hand", true);
    // The write alone changes nothing visible; the transition is taken in the phase that step()
    // runs.
    EXPECT_EQ(a.current_clip_name(), "Idle");
    step();
    EXPECT_EQ(a.current_clip_name(), "Punching");
}

TEST_F(AnimatorTest, ScaledAnimatorStandsStillAtTimeScaleZeroUnscaledGoesOn) {
    // The two controllers differ in their update mode: "player" follows the scaled clock,
    // "pause_panel" the unscaled one.
    Animator& player = make("player", "player");
    Animator& panel = make("pause_panel", "panel");
    world.set_time_scale(0);
    step(); // the new scale counts from this frame
    // Both parameters are written once the scale of 0 is in force, so a clip change in the next
    // ten frames can come only from unscaled time.
    player.set_bool("attack_hand", true);
    panel.set_bool("is_pause", true);
    run_frames(10);
    EXPECT_EQ(player.current_clip_name(), "Idle");
    EXPECT_EQ(player.normalized_time(), player.state()->normalized_time());
    EXPECT_EQ(panel.current_clip_name(), "Panel Show");
    // delta_time() covers the last update alone: one frame, not the ten just run.
    EXPECT_NEAR(panel.delta_time(), frame_time, 1e-9);

    world.set_time_scale(1);
    step();
    // The punch asked for while time stood still was kept, and is taken in the first frame that
    // has scaled time again.
    EXPECT_EQ(player.current_clip_name(), "Punching");
}

TEST_F(AnimatorTest, UpdateModeFieldOverridesTheController) {
    // The fields are filled in while the object is detached, so they are in place when adopt()
    // brings it into the world. The "player" controller is scaled by itself, so the unscaled
    // answer below comes from the field.
    SceneObject& o = world.create_detached("o", nullptr);
    auto& a = o.add_component<Animator>();
    a.update_mode = "unscaled";
    a.controller_name = "player";
    world.adopt(o);
    EXPECT_TRUE(a.uses_unscaled_time());
    world.set_time_scale(0);
    // This frame brings the scale of 0 into force. The punch is written after it, so it can be
    // taken only on unscaled time.
    step();
    a.set_bool("attack_hand", true);
    step();
    EXPECT_EQ(a.current_clip_name(), "Punching");
}

TEST_F(AnimatorTest, ReactivationRestartsAndInactiveWritesAreLost) {
    Animator& a = make("player");
    a.set_bool("idle_running", true);
    step();
    ASSERT_EQ(a.current_clip_name(), "Running");
    a.object().set_active(false);
    a.set_bool("attack_hand", true); // lost
    EXPECT_FALSE(a.get_bool("attack_hand"));
    run_frames(3);
    a.object().set_active(true);
    // No step lies between the activation and this check: the restart happens inside
    // set_active(true). It clears the parameters too, both the one set before the deactivation and
    // the one written during it.
    EXPECT_EQ(a.current_clip_name(), "Idle");
    EXPECT_FALSE(a.get_bool("idle_running"));
    EXPECT_FALSE(a.get_bool("attack_hand"));
    // Had idle_running survived, this update would go back to Running.
    step();
    EXPECT_EQ(a.current_clip_name(), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorIsNotUpdated) {
    Animator& a = make("player");
    a.set_bool("idle_running", true);
    a.set_enabled(false);
    step();
    EXPECT_EQ(a.current_clip_name(), "Idle");
    // The count leaves out disabled animators, though the component still exists and answers
    // questions about its clip.
    EXPECT_EQ(system().animator_count(), 0u);
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectOnlyWhenAskedAndNoHookTakesIt) {
    // What a row sets, and whether the object should then move. The motion reaches the object if
    // apply is on and no enabled hook takes it; a disabled hook counts as none, so the last row
    // moves like the second.
    struct Row {
        bool apply;
        bool hook;
        bool hook_enabled;
        bool moves;
    };
    for (const Row& row : {Row{false, false, false, false}, Row{true, false, false, true},
                           Row{true, true, true, false}, Row{true, true, false, true}}) {
        Animator& a = make("walker");
        SceneObject& o = a.object();
        // A quarter turn about y takes the clip's forward axis from +z to +x. The checks on x
        // therefore also show that the motion is turned with the object.
        o.set_rotation(euler(0, 90, 0));
        a.apply_root_motion = row.apply;
        MotionHook* hook = nullptr;
        if (row.hook) {
            hook = &o.add_component<MotionHook>();
            hook->set_enabled(row.hook_enabled);
        }
        a.set_bool("walk", true);
        step();
        ASSERT_EQ(a.current_clip_name(), "walking");
        // 2 units/s forward, facing +x.
        const float moved = 2.0f * static_cast<float>(frame_time);
        // The delta is in world space and is reported in all four rows, including the one that
        // does not apply it.
        EXPECT_NEAR(a.delta_position().x, moved, 1e-5f);
        EXPECT_NEAR(o.position().x, row.moves ? moved : 0.0f, 1e-5f)
            << "apply " << row.apply << " hook " << row.hook << " enabled " << row.hook_enabled;
        if (hook) {
            EXPECT_EQ(hook->calls, row.hook_enabled ? 1 : 0);
            if (row.hook_enabled) {
                EXPECT_NEAR(hook->seen.x, moved, 1e-5f);
            }
        }
        // Destruction completes with the frame, so a step runs before the next row makes its
        // object under the same name.
        world.destroy(o);
        step();
    }
}

TEST_F(AnimatorTest, HookRunsOncePerAnimationUpdate) {
    Animator& a = make("walker");
    auto& hook = a.object().add_component<MotionHook>();
    // "walk" is not set, so the animator stands and has no motion to give. The hook is called all
    // the same, once a frame.
    run_frames(5);
    EXPECT_EQ(hook.calls, 5);
    world.set_time_scale(0);
    // With scaled time stopped this animator gets no update, and without an update there is no
    // hook call.
    run_frames(5);
    EXPECT_EQ(hook.calls, 5);
}

TEST_F(AnimatorTest, AFailingHookIsLoggedAndTheFrameGoesOn) {
    struct Throwing : Behaviour {
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override { throw std::runtime_error("boom"); }
    };
    // The throwing hook sits on the animator made first, so its exception comes before b has had
    // its turn. The punch on b shows that the rest of the phase still runs.
    Animator& a = make("walker");
    a.object().add_component<Throwing>();
    Animator& b = make("player", "other");
    b.set_bool("attack_hand", true);
    step();
    EXPECT_EQ(b.current_clip_name(), "Punching");
    bool logged_boom = false;
    for (const std::string& line : log_texts())
        logged_boom |= line.find("boom") != std::string::npos;
    EXPECT_TRUE(logged_boom);
}

TEST_F(AnimatorTest, HookThatDeactivatesAnotherAnimatorSkipsIt) {
    struct Switcher : Behaviour {
        Animator* target = nullptr;
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override { target->object().set_active(false); }
    };
    // The order of creation matters: the hook on first has to run before second gets its turn.
    Animator& first = make("walker", "first");
    Animator& second = make("player", "second");
    first.object().add_component<Switcher>().target = &second;
    second.set_bool("attack_hand", true);
    // One pass, then the bulk advance with its turns after.
    step();
    EXPECT_EQ(second.current_clip_name(), "Idle");
    EXPECT_EQ(system().animator_count(), 1u);
    // The object is activated before the parameter is written, because writes to an inactive
    // animator are lost. Without that order the second half would pass even if second were
    // updated.
    second.object().set_active(true);
    second.set_bool("attack_hand", true);
    // The same case again with 302 animators, four threads and small chunks, so that the phase
    // takes its bulk path.
    for (int i = 0; i < 300; ++i) make("walker", "crowd");
    set_worker_threads(4);
    set_small_chunks(true);
    step();
    set_worker_threads(0);
    set_small_chunks(false);
    EXPECT_EQ(second.current_clip_name(), "Idle");
    EXPECT_FALSE(second.object().active_self());
}

// The phase ends as if each animator were updated alone at its turn: a hook sees the animators
// after it as they stood, and what it writes or turns on them counts in the same phase.
TEST_F(AnimatorTest, HookSeesAndChangesLaterAnimatorsBeforeTheirTurn) {
    // The clip is read before anything is written, so seen_clip is the state of told as it stood
    // before its own turn.
    struct Pusher : Behaviour {
        Animator* told = nullptr;
        SceneObject* turned = nullptr;
        std::string seen_clip;
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override {
            seen_clip = told->current_clip_name();
            told->set_bool("walk", true);
            turned->set_rotation(euler(0, 90, 0));
        }
    };
    Animator& first = make("walker", "first");
    Animator& told = make("walker", "told");
    Animator& turned = make("walker", "turned");
    told.apply_root_motion = turned.apply_root_motion = true;
    // turned walks from the start and faces +z, so a motion worked out ahead of the hook would
    // point along +z. told still stands, and gets "walk" only from the hook.
    turned.set_bool("walk", true);
    auto& pusher = first.object().add_component<Pusher>();
    pusher.told = &told;
    pusher.turned = &turned.object();
    // Enough animators, and threads, for the phase to advance them in bulk.
    for (int i = 0; i < 300; ++i) make("walker", "crowd");
    set_worker_threads(4);
    set_small_chunks(true);
    step();
    set_worker_threads(0);
    set_small_chunks(false);
    const float moved = 2.0f * static_cast<float>(frame_time);
    EXPECT_EQ(pusher.seen_clip, "standing");
    EXPECT_EQ(told.current_clip_name(), "walking");
    // told covers a full frame of walking, 2 units/s times frame_time, although its parameter was
    // set in the middle of the phase.
    EXPECT_NEAR(told.object().position().z, moved, 1e-5f);
    // Moved along +x, the way the hook turned it, not along +z.
    EXPECT_NEAR(turned.object().position().x, moved, 1e-5f);
    EXPECT_NEAR(turned.object().position().z, 0.0f, 1e-6f);
}

// A crowd split over the workers, in small chunks, moves the same on one thread and on four.
TEST_F(AnimatorTest, CrowdMovesTheSameOnAnyThreadCount) {
    // Positions after the run on one thread, by index. The run on four threads is compared with
    // them exactly, without a tolerance.
    std::vector<Vec3> on_one;
    for (int threads : {1, 4}) {
        set_worker_threads(threads);
        set_small_chunks(true);
        std::vector<Animator*> crowd;
        for (int i = 0; i < 600; ++i) {
            Animator& a = make("walker", "c" + std::to_string(i));
            a.apply_root_motion = true;
            // Headings spread over the circle and every third animator standing make neighbours
            // differ, so a result written to the wrong animator would show.
            a.object().set_rotation(euler(0, static_cast<float>(i % 360), 0));
            a.set_bool("walk", i % 3 != 0);
            crowd.push_back(&a);
        }
        run_frames(10);
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            const Vec3 p = crowd[i]->object().position();
            if (threads == 1)
                on_one.push_back(p);
            else
                EXPECT_EQ(p, on_one[i]) << "animator " << i;
            world.destroy(crowd[i]->object());
        }
        // Lets the destroyed crowd leave before the next one is made.
        step();
    }
    set_worker_threads(0);
    set_small_chunks(false);
    // Makes sure that the comparison was not between crowds at rest. Index 1 walks, since 1 % 3 is
    // not 0, and covers 10 frames at 2 units/s.
    EXPECT_GT(glm::length(on_one[1]), 0.1f);
}

TEST_F(AnimatorTest, HookThatDeactivatesItsOwnObjectEndsTheHooksThere) {
    struct Hider : Behaviour {
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override { object().set_active(false); }
    };
    Animator& a = make("walker");
    a.object().add_component<Hider>();
    // Added after the Hider, so it is next in line when the object goes inactive, and must not be
    // called any more.
    auto& after = a.object().add_component<MotionHook>();
    step();
    EXPECT_EQ(after.calls, 0);
}

// A behaviour added during the animation phase has not started: it holds the root motion
// (the object is not moved) but is called only from the next update on.
TEST_F(AnimatorTest, HookAddedDuringThePhaseIsCalledOnceStarted) {
    struct Adder : Behaviour {
        SceneObject* target = nullptr;
        MotionHook* added = nullptr;
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override {
            // The test runs two steps; without this check the second would add another hook and
            // lose track of the first.
            if (!added) added = &target->add_component<MotionHook>();
        }
    };
    Animator& first = make("walker", "first");
    Animator& second = make("walker", "second");
    second.apply_root_motion = true;
    second.set_bool("walk", true);
    // first was made before second, so the new hook lands on second ahead of its turn in the same
    // phase.
    auto& adder = first.object().add_component<Adder>();
    adder.target = &second.object();
    step();
    ASSERT_NE(adder.added, nullptr);
    EXPECT_EQ(adder.added->calls, 0);
    // second is walking and applies root motion, so it would have moved if the unstarted hook did
    // not hold the motion.
    EXPECT_EQ(second.object().position(), Vec3(0.0f));
    step();
    EXPECT_EQ(adder.added->calls, 1);
}

// The hooks follow the object's behaviours as they come and go: in their order, however many,
// one added by a hook of the same object called from the next update on, one removed no more,
// and a behaviour without a hook never counted as one.
TEST_F(AnimatorTest, HooksFollowTheBehavioursAsTheyComeAndGo) {
    struct Traced : Behaviour {
        std::vector<std::string>* trace = nullptr;
        std::string id;
        bool has_root_motion_hook() const override { return true; }
        void on_animator_move() override { trace->push_back(id); }
    };
    // Records its own id before adding, and clears the flag so that one request adds one
    // behaviour. The new one gets its trace pointer at once, because its hook dereferences it.
    struct Adding : Traced {
        bool add = false;
        void on_animator_move() override {
            Traced::on_animator_move();
            if (!add) return;
            add = false;
            Traced* added = &object().add_component<Traced>();
            added->trace = trace;
            added->id = "D";
        }
    };
    // Stands between A and B in the object's list, so counting it as a hook would upset the calls
    // around it.
    struct NoHook : Behaviour {};
    std::vector<std::string> trace;
    Animator& a = make("walker");
    SceneObject& o = a.object();
    auto traced = [&](Traced& t, const char* id) -> Traced& {
        t.trace = &trace;
        t.id = id;
        return t;
    };
    // traced() returns the base type; the cast back is valid because the component was created as
    // an Adding one line of calls earlier.
    auto& adding = static_cast<Adding&>(traced(o.add_component<Adding>(), "A"));
    o.add_component<NoHook>();
    Traced& b = traced(o.add_component<Traced>(), "B");
    step();
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B"}));
    traced(o.add_component<Traced>(), "C");
    step();
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B", "A", "B", "C"}));
    world.destroy(b);
    trace.clear();
    step(); // B goes at the end of this frame
    adding.add = true;
    step(); // A adds D, not started yet
    step();
    // Three steps in a row: A B C, where B is still called in the frame that destroys it; A C,
    // where D has been added but not started; then A C D.
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "B", "C", "A", "C", "A", "C", "D"}));
}

// Whether a behaviour has a hook is asked every update: one that says no lets root motion
// move the object.
TEST_F(AnimatorTest, AHookThatSaysNoLetsRootMotionMoveTheObject) {
    // Keeps the inherited on_animator_move(), since only the answer matters here: true holds the
    // object still, false releases it.
    struct Sometimes : Behaviour {
        bool hooked = true;
        bool has_root_motion_hook() const override { return hooked; }
    };
    Animator& a = make("walker");
    a.apply_root_motion = true;
    a.set_bool("walk", true);
    auto& sometimes = a.object().add_component<Sometimes>();
    step();
    EXPECT_EQ(a.object().position(), Vec3(0.0f));
    sometimes.hooked = false;
    step();
    EXPECT_GT(a.object().position().z, 0.0f);
}

TEST_F(AnimatorTest, ControllersAreSharedAndDestroyedAnimatorsLeave) {
    Animator& a = make("soldier", "a");
    Animator& b = make("soldier", "b");
    // Compares addresses: the library hands out one controller object for both, while each
    // animator has its own state.
    EXPECT_EQ(&a.state()->controller(), &b.state()->controller());
    EXPECT_EQ(system().animator_count(), 2u);
    world.destroy(a.object());
    step();
    EXPECT_EQ(system().animator_count(), 1u);
    // The animator that is left must still be updated after the other has gone from the system.
    b.set_bool("idle_run", true);
    step();
    EXPECT_EQ(b.current_clip_name(), "Running");
}

TEST_F(AnimatorTest, CopiesPlayTheirOwnState) {
    Animator& a = make("player", "original");
    a.set_bool("idle_running", true);
    step();
    SceneObject& copy = world.instantiate(a.object(), Vec3(0.0f), k_identity);
    Animator* c = copy.get_component<Animator>();
    ASSERT_NE(c, nullptr);
    // The original is in Running with idle_running set. The copy takes over neither, starting in
    // the default state with its parameters cleared.
    EXPECT_EQ(c->current_clip_name(), "Idle");
    c->set_bool("attack_hand", true);
    step();
    EXPECT_EQ(c->current_clip_name(), "Punching");
    EXPECT_EQ(a.current_clip_name(), "Running");
}

// ---- scene files

class AnimatorSceneTest : public AnimatorTest {
protected:
    // The process id in the path keeps test processes running side by side from overwriting each
    // other's file. The stream is a temporary, closed at the end of its statement, so the text is
    // complete on disk before the world reads it.
    void load(const std::string& text) {
        const std::string path =
            ::testing::TempDir() + "animator_scene_" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << text;
        world.load_scene_file_now(path);
    }
};

TEST_F(AnimatorSceneTest, SceneFieldsChooseControllerModeAndRootMotion) {
    load(R"({"objects": [
      {"name": "Toni", "components": [{"type": "Animator", "controller": "player", "apply_root_motion": true}]},
      {"name": "pausepanel", "components": [{"type": "Animator", "controller": "pause_panel"}]},
      {"name": "hidden", "active": false, "components": [{"type": "Animator", "controller": "guard"}]}
    ]})");
    auto* toni = world.find("Toni")->get_component<Animator>();
    EXPECT_TRUE(toni->apply_root_motion);
    EXPECT_FALSE(toni->uses_unscaled_time());
    // The scene gives no update mode here, so the answer comes from the controller.
    EXPECT_TRUE(world.find("pausepanel")->get_component<Animator>()->uses_unscaled_time());
    // The inactive "hidden" object has an Animator too, but is not counted.
    EXPECT_EQ(system().animator_count(), 2u);
    toni->set_bool("hurm", true);
    step();
    EXPECT_EQ(toni->current_clip_name(), "Head Hit");
    // is_state() is asked with the layer in front of the state name, and the state name differs
    // from the clip: Hurt plays "Head Hit".
    EXPECT_TRUE(toni->is_state("Base Layer.Hurt"));
}

// A controller that cannot be used refuses the scene as it loads, naming the scene file, the
// object and the controller.
TEST_F(AnimatorSceneTest, ABadControllerRefusesTheScene) {
    // One name has no controller behind it; the other is a path that climbs out of the folder to a
    // name that would be valid on its own.
    for (const char* controller : {"no_such_controller", "../player"}) {
        SCOPED_TRACE(controller);
        try {
            load(std::string(R"({"objects": [{"name": "broken", "components": [)") +
                 R"({"type": "Animator", "controller": ")" + controller + R"("}]}]})");
            // Reached only if the load did not throw. An exception of another type passes the
            // handler by and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("animator_scene_"), std::string::npos) << what;
            EXPECT_NE(what.find("object 'broken': component 'Animator': controller '" +
                                std::string(controller) + "'"),
                      std::string::npos)
                << what;
        }
    }
}

TEST_F(AnimatorSceneTest, AnUnknownUpdateModeIsLoggedAndTheControllersIsUsed) {
    load(R"({"objects": [
      {"name": "odd", "components": [{"type": "Animator", "controller": "player", "update_mode": "fast"}]}
    ]})");
    // Unlike a bad controller, a bad mode does not stop the load: the animator still gets its
    // controller, and the complaint goes to the log with the value in quotes.
    EXPECT_TRUE(world.find("odd")->get_component<Animator>()->has_controller());
    bool mode_logged = false;
    for (const std::string& line : log_texts())
        mode_logged |= line.find("unknown update mode \"fast\"") != std::string::npos;
    EXPECT_TRUE(mode_logged);
}

TEST_F(AnimatorSceneTest, AnUnknownFieldRefusesTheScene) {
    // The key is one letter short of "controller". The load has to throw, not pass over the key
    // and leave an animator without a controller.
    EXPECT_THROW(load(R"({"objects": [
      {"name": "o", "components": [{"type": "Animator", "controler": "player"}]}]})"),
                 SceneError);
}

} // namespace
} // namespace toni
