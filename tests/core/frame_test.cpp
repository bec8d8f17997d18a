/*
 * Drives worlds by hand with chosen frame lengths and checks what each step does: how many 0.02 s
 * fixed steps it takes, how game time advances, and which hooks run in which order. Small
 * behaviours count or trace their own calls, and the expectations compare those records after each
 * step. The first step of a world has delta 0, so most tests begin with step(0) to get it out of
 * the way. The logging tests catch lines through a sink that writes to a local vector.
 */
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "tests/support/test_world.h"

#include <memory>
#include <string>
#include <vector>

namespace toni {
namespace {

using testing::TestWorld;

struct StepCounter : Behaviour {
    int steps = 0;
    void fixed_update() override { ++steps; }
};

TEST(FrameTest, FixedStepsFollowTheAccumulatedTime) {
    struct Case {
        double frame;
        // At 1/60 s the second frame holds only 0.0167 s, so no step is taken. The next holds
        // 0.0333 s, takes one and leaves 0.0133 s. The remainder shrinks by 0.0033 s a frame until
        // it is zero after six frames and five steps, and the pattern starts over.
        std::vector<int> pattern; // steps per frame from the second frame on, repeating
    };
    const Case cases[] = {
        {1.0 / 60.0, {0, 1, 1, 1, 1, 1}},
        {1.0 / 25.0, {2}},
        {0.2, {10}},
        {0.02, {1}},
    };
    for (const Case& c : cases) {
        World world;
        auto& counter = world.create_object("o").add_component<StepCounter>();
        world.step(c.frame); // the first frame has delta 0
        EXPECT_EQ(counter.steps, 0);
        for (int rep = 0; rep < 3; ++rep)
            for (int expected : c.pattern) {
                const int before = counter.steps;
                world.step(c.frame);
                EXPECT_EQ(counter.steps - before, expected) << "frame " << c.frame;
            }
    }
}

TEST(FrameTest, ThirtyFramesASecondTakeOneOrTwoStepsAndFiftyASecond) {
    World world;
    auto& counter = world.create_object("o").add_component<StepCounter>();
    world.step(0);
    for (int i = 0; i < 300; ++i) {
        const int before = counter.steps;
        world.step(1.0 / 30.0);
        EXPECT_TRUE(counter.steps - before == 1 || counter.steps - before == 2);
    }
    // 300 frames of 1/30 s make 10 s, or 500 steps of 0.02 s. The margin of one allows for
    // rounding in the accumulated time.
    EXPECT_NEAR(counter.steps, 500, 1);
}

TEST(FrameTest, LongFramesAreClampedBeforeTheyAccumulate) {
    World world;
    auto& counter = world.create_object("o").add_component<StepCounter>();
    world.step(0);
    for (int i = 1; i <= 30; ++i) {
        world.step(2.0);
        // A 2 s frame counts as 1/3 s, so thirty of them make 10 s and not 60.
        EXPECT_NEAR(world.time_seconds(), i / 3.0, 1e-6);
        // The first clamped frame gives 0.3333 / 0.02 = 16.67, so 16 steps. The 1e-9 keeps a
        // quotient that should be whole, such as 1.0 / 0.02, from being cut to one less.
        EXPECT_EQ(counter.steps, static_cast<int>(world.time_seconds() / 0.02 + 1e-9));
    }
}

TEST(FrameTest, NoFixedStepsWhilePaused) {
    World world;
    auto& counter = world.create_object("o").add_component<StepCounter>();
    world.step(0);
    world.set_time_scale(0);
    for (int i = 0; i < 50; ++i) world.step(1.0 / 60);
    EXPECT_EQ(counter.steps, 0);
    EXPECT_EQ(world.delta_time(), 0.0f);
}

TEST(FrameTest, TimeScaleChangeCountsFromTheNextFrame) {
    World world;
    struct Pauser : Behaviour {
        void update() override {
            // Frames count from 1, so step(0) is the first and the second step(0.1) is frame 3.
            if (world().frame_count() == 3) world().set_time_scale(0);
        }
    };
    world.create_object("o").add_component<Pauser>();
    world.step(0);
    world.step(0.1);
    world.step(0.1); // frame 3 pauses, but keeps its own delta
    EXPECT_NEAR(world.time(), 0.2, 1e-6);
    world.step(0.1);
    EXPECT_NEAR(world.time(), 0.2, 1e-6);
}

// Writes one line per hook so that the order of a frame shows.
struct Tracer : Behaviour {
    // Must be set before the object joins the world, since on_awake already writes through it.
    // That is why the tests build traced objects with create_detached and adopt them afterwards.
    std::vector<std::string>* out = nullptr;
    std::string id;
    void on_awake() override { out->push_back(id + " awake"); }
    void on_enable() override { out->push_back(id + " enable"); }
    void start() override { out->push_back(id + " start"); }
    void fixed_update() override { out->push_back(id + " fixed"); }
    void update() override { out->push_back(id + " update"); }
    void late_update() override { out->push_back(id + " late"); }
    void on_disable() override { out->push_back(id + " disable"); }
    void on_destroy() override { out->push_back(id + " destroy"); }
};

TEST(FrameTest, HooksRunInFrameOrder) {
    std::vector<std::string> trace; // outlives the world, whose end still writes to it
    World world;
    auto& a = world.create_detached("a", nullptr);
    auto& ta = a.add_component<Tracer>();
    ta.out = &trace;
    ta.id = "A";
    auto& tb = a.add_component<Tracer>();
    tb.out = &trace;
    tb.id = "B";
    world.adopt(a);
    // Each component is awakened and enabled before the next one is awakened; there is no separate
    // pass for all the awakes.
    EXPECT_EQ(trace, (std::vector<std::string>{"A awake", "A enable", "B awake", "B enable"}));
    trace.clear();
    world.step(0);
    // With delta 0 there is no fixed step. Every start comes before the first update, and every
    // update before the first late update.
    EXPECT_EQ(trace, (std::vector<std::string>{"A start", "B start", "A update", "B update",
                                               "A late", "B late"}));
    trace.clear();
    world.step(0.02);
    EXPECT_EQ(trace, (std::vector<std::string>{"A fixed", "B fixed", "A update", "B update",
                                               "A late", "B late"}));
    trace.clear();
    world.destroy(a);
    // destroy() only marks the object. It still gets the update and late update of the next step,
    // and its disable and destroy hooks run at the end of that step. The 0.001 s frame is too
    // short for a fixed step, so none shows in the trace.
    EXPECT_TRUE(trace.empty());
    world.step(0.001);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"A update", "B update", "A late", "B late", "A disable",
                                        "A destroy", "B disable", "B destroy"}));
}

// The world walks each per-frame hook over the classes that have it: one declared privately,
// inherited, or overloaded still counts, made in code or copied through the registry.
struct HookTrace : Behaviour {
    std::vector<std::string>* out = nullptr;
    std::string id;
};
struct PrivateUpdate : HookTrace {
private:
    void update() override { out->push_back(id + " update"); }
};
struct LateOnly : HookTrace {
    void late_update() override { out->push_back(id + " late"); }
};
struct InheritsLate : LateOnly {};
struct OverloadedFixed : HookTrace {
    void fixed_update() override { out->push_back(id + " fixed"); }
    // With this overload the address of fixed_update is ambiguous unless a type is given, so
    // finding the hook by its bare name would fail here.
    void fixed_update(int) {}
};
struct NoFrameHooks : HookTrace {};

TEST(FrameTest, EachFrameHookReachesEveryClassThatHasIt) {
    // The hook set is a compile-time mask, so a class without hooks is known to need no per-frame
    // calls.
    static_assert(frame_hooks_of<NoFrameHooks>() == 0);
    static_assert(frame_hooks_of<InheritsLate>() == k_late_update_hook);
    // Registered so that instantiate below can copy the component.
    Registry::shared().add<PrivateUpdate>("FrameTestPrivateUpdate");
    std::vector<std::string> trace;
    World world;
    auto& o = world.create_detached("o", nullptr);
    auto add = [&](auto& b, const char* id) {
        b.out = &trace;
        b.id = id;
    };
    add(o.add_component<PrivateUpdate>(), "A");
    add(o.add_component<NoFrameHooks>(), "B");
    add(o.add_component<InheritsLate>(), "C");
    add(o.add_component<OverloadedFixed>(), "D");
    world.adopt(o);
    auto& original = world.create_object("p");
    original.add_component<PrivateUpdate>();
    add(*world.instantiate(original, Vec3(0.0f), k_identity).get_component<PrivateUpdate>(), "A'");
    // The original's out is still null and its update would write through it, so it must be
    // inactive before the first step. The copy was made and given its own trace before that.
    original.set_active(false);
    world.step(0);
    trace.clear();
    world.step(0.02);
    // Each hook is one pass over all objects: the copy on another object updates before C's late
    // update. B has no frame hook and leaves no line.
    EXPECT_EQ(trace, (std::vector<std::string>{"D fixed", "A update", "A' update", "C late"}));
}

TEST(FrameTest, ObjectMadeDuringUpdateStartsThatFrameAndUpdatesTheNext) {
    std::vector<std::string> trace; // outlives the world, whose end still writes to it
    World world;
    struct Spawner : Behaviour {
        std::vector<std::string>* out;
        bool done = false;
        void update() override {
            // Without this guard every later update would make another object.
            if (done) return;
            done = true;
            auto& o = world().create_detached("made", nullptr);
            auto& t = o.add_component<Tracer>();
            t.out = out;
            t.id = "M";
            world().adopt(o);
        }
    };
    world.create_object("spawner").add_component<Spawner>().out = &trace;
    world.step(0);
    // The new object misses the update pass that made it, but is started in time for the same
    // frame's late update.
    EXPECT_EQ(trace, (std::vector<std::string>{"M awake", "M enable", "M start", "M late"}));
}

TEST(FrameTest, DisabledBehaviourStartsOnlyWhenEnabled) {
    std::vector<std::string> trace; // outlives the world, whose end still writes to it
    World world;
    auto& o = world.create_detached("o", nullptr);
    auto& t = o.add_component<Tracer>();
    t.out = &trace;
    t.id = "T";
    // Disabled before it is adopted, so adoption awakens it without enabling it, and start waits
    // for the enabling.
    t.set_enabled(false);
    world.adopt(o);
    world.step(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"T awake"}));
    trace.clear();
    t.set_enabled(true);
    world.step(0.001);
    EXPECT_EQ(trace, (std::vector<std::string>{"T enable", "T start", "T update", "T late"}));
}

TEST(FrameTest, FailingHookIsReportedAndTheFrameGoesOn) {
    std::vector<LogLine> lines;
    clear_log_sinks();
    const int sink = add_log_sink([&](const LogLine& l) { lines.push_back(l); });
    World world;
    struct Broken : Behaviour {
        void update() override { throw std::out_of_range("index 6"); }
    };
    struct Counter : Behaviour {
        int n = 0;
        void update() override { ++n; }
    };
    auto& o = world.create_object("o");
    o.add_component<Broken>();
    auto& c = o.add_component<Counter>();
    world.step(0);
    world.step(0.1);
    // The counter sits after the failing component on the same object, so it counts both frames
    // only if the exception stops neither the object nor the pass. The failing behaviour stays
    // enabled and reports once per frame, hence two lines.
    EXPECT_EQ(c.n, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].text, "update failed on 'o': index 6");
    // The sink refers to the local vector, so it has to go before the test returns.
    remove_log_sink(sink);
}

TEST(FrameTest, EachLiveWorldKeepsItsOwnLogClock) {
    std::vector<LogLine> lines;
    clear_log_sinks();
    const int sink = add_log_sink([&](const LogLine& l) { lines.push_back(l); });
    // Held by pointer so that it can end while the second world is still alive.
    auto first = std::make_unique<World>();
    first->step(0);
    first->step(5);
    {
        World second;
        second.step(0);
        second.step(0.25);
        log_debug("second");
        first.reset(); // the first world going leaves the second's clock in place
        log_debug("second again");
    }
    // With no world left, the log time falls back to 0.
    log_debug("none");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].game_time, 0.25); // not the first world's third of a second
    EXPECT_DOUBLE_EQ(lines[1].game_time, 0.25);
    EXPECT_EQ(lines[2].game_time, 0.0);
    remove_log_sink(sink);
}

TEST(FrameTest, LogLinesCarryTheGameTime) {
    EXPECT_EQ(format_log_line({12.5, LogLevel::debug, "Player Killed"}),
              "12.500 DEBUG Player Killed");
    EXPECT_EQ(format_log_line({0.0, LogLevel::error, "x"}), "0.000 ERROR x");
}

} // namespace
} // namespace toni
