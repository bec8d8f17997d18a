/*
 * Runs coroutines in a test world and checks in which frame they resume and what ends them.
 * Sequences note their steps in a Recorder as text with the frame number, so one list shows both
 * order and timing. Starting a sequence runs it up to its first wait; after that it moves on only
 * as the test steps frames. Timed waits follow the scaled world time, while waits for the next
 * frame go on when time stands still.
 */
#include "platform/core/behaviour.h"
#include "tests/support/test_world.h"

#include <string>
#include <vector>

namespace toni {
namespace {

using testing::TestWorld;

// Records what its sequences did and when (frame numbers).
struct Recorder : Behaviour {
    std::vector<std::string> events;
    void note(const std::string& what) {
        events.push_back(what + "@" + std::to_string(world().frame_count()));
    }
};

// The coroutine holds `r` as a reference, so the Recorder has to live as long as the sequence can
// be resumed; `seconds` is copied into it.
Sequence wait_then_note(Recorder& r, float seconds) {
    r.note("begin");
    co_await wait_seconds(seconds);
    r.note("end");
}

class SequenceTest : public TestWorld {
protected:
    Recorder& recorder() {
        auto& obj = world.create_object("recorder");
        return obj.add_component<Recorder>();
    }
};

TEST_F(SequenceTest, FirstStepRunsInsideTheStartCall) {
    Recorder& r = recorder();
    r.start_sequence(wait_then_note(r, 1.0f));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0], "begin@1");
}

TEST_F(SequenceTest, ShortWaitsResumeOnTheNextFrameAt60Fps) {
    for (float wait : {0.0f, 0.001f, 0.01f}) {
        Recorder& r = recorder();
        // The loop goes on in the same world, so the frame is read anew for each wait. A frame
        // lasts about 0.0167 s, longer than the longest wait of 0.01 s, and even a wait of 0 ends
        // only in the next frame.
        const auto frame = world.frame_count();
        r.start_sequence(wait_then_note(r, wait));
        step();
        ASSERT_EQ(r.events.size(), 2u) << wait;
        EXPECT_EQ(r.events[1], "end@" + std::to_string(frame + 1)) << wait;
    }
}

TEST_F(SequenceTest, WaitEndsOnTheFirstFrameAtOrAfterItsTarget) {
    Recorder& r = recorder();
    r.start_sequence(wait_then_note(r, 0.5f));
    int frames = 0;
    while (r.events.size() < 2) {
        step();
        ++frames;
    }
    // 0.5 s at 60 fps: frame 30 lands on 0.5 exactly.
    EXPECT_EQ(frames, 30);
}

TEST_F(SequenceTest, TimeScaleZeroFreezesWaitsButNotUpdates) {
    struct Counter : Behaviour {
        int updates = 0;
        void update() override { ++updates; }
    };
    auto& obj = world.create_object("o");
    auto& counter = obj.add_component<Counter>();
    Recorder& r = obj.add_component<Recorder>();
    r.start_sequence(wait_then_note(r, 0.1f));
    world.set_time_scale(0);
    run_frames(100);
    EXPECT_EQ(r.events.size(), 1u);
    EXPECT_GE(counter.updates, 99);
    EXPECT_EQ(world.time(), 0.0f);
    world.set_time_scale(1);
    // The wait of 0.1 s is 6 frames at 60 fps; the seventh leaves room for rounding.
    run_frames(7);
    EXPECT_EQ(r.events.size(), 2u);
}

TEST_F(SequenceTest, NextFrameYieldsGoOnWhilePaused) {
    Recorder& r = recorder();
    world.set_time_scale(0);
    step();
    // The lambda captures nothing and takes the Recorder as a parameter: parameters live on in the
    // coroutine, but captures would go with the unnamed lambda at the end of this statement.
    r.start_sequence([](Recorder& rec) -> Sequence {
        for (int i = 0; i < 3; ++i) {
            co_await next_frame();
            rec.note("tick");
        }
    }(r));
    run_frames(3);
    EXPECT_EQ(r.events.size(), 3u);
}

TEST_F(SequenceTest, SequenceDiesWithItsObject) {
    struct Case {
        const char* how;
        bool destroy;
    };
    for (Case c : {Case{"destroyed", true}, Case{"deactivated", false}}) {
        auto& obj = world.create_object("o");
        Recorder& r = obj.add_component<Recorder>();
        r.start_sequence(wait_then_note(r, 0.05f));
        if (c.destroy)
            world.destroy(obj);
        else
            obj.set_active(false);
        const size_t before = r.events.size();
        EXPECT_EQ(before, 1u) << c.how;
        // Once frames have run, the destroyed object's Recorder is gone, so `r` is read again only
        // in the deactivated case. The wait of 0.05 s is 3 frames, well within the 10.
        if (!c.destroy) {
            run_frames(10);
            obj.set_active(true); // reactivation does not restart it
            run_frames(10);
            EXPECT_EQ(r.events.size(), 1u) << c.how;
        } else {
            run_frames(10);
        }
    }
    EXPECT_EQ(world.live_sequence_count(), 0u);
}

TEST_F(SequenceTest, DisabledOwnerKeepsItsSequences) {
    Recorder& r = recorder();
    r.start_sequence(wait_then_note(r, 0.05f));
    r.set_enabled(false);
    run_frames(10);
    EXPECT_EQ(r.events.size(), 2u);
}

TEST_F(SequenceTest, NestedSequenceRunsToItsEndBeforeItsCallerGoesOn) {
    Recorder& r = recorder();
    auto inner = [](Recorder& rec) -> Sequence {
        rec.note("inner begin");
        co_await wait_seconds(0.1f);
        rec.note("inner end");
    };
    // Captures `inner` by reference, which holds because both lambdas are named and outlive the
    // frames run below.
    auto outer = [&](Recorder& rec) -> Sequence {
        rec.note("outer begin");
        co_await run(inner(rec));
        rec.note("outer after");
        co_await run(inner(rec)); // no wait in between: same frame
    };
    r.start_sequence(outer(r));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1], "inner begin@1");
    run_frames(7);
    ASSERT_GE(r.events.size(), 5u);
    // Keeps only the "@" and the frame number, so the test demands that the three events share a
    // frame without fixing which one.
    const std::string end_frame = r.events[2].substr(r.events[2].find('@'));
    EXPECT_EQ(r.events[2].substr(0, r.events[2].find('@')), "inner end");
    EXPECT_EQ(r.events[3], "outer after" + end_frame);
    EXPECT_EQ(r.events[4], "inner begin" + end_frame);
}

TEST_F(SequenceTest, StartOnAnInactiveObjectStartsNothing) {
    auto& obj = world.create_object("o");
    Recorder& r = obj.add_component<Recorder>();
    obj.set_active(false);
    r.start_sequence(wait_then_note(r, 0.1f));
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(logged("sequence not started: object 'o' is inactive"));
}

TEST_F(SequenceTest, FailureEndsTheSequenceForGood) {
    Recorder& r = recorder();
    r.start_sequence([](Recorder& rec) -> Sequence {
        // This wait puts the throw in a later frame, outside the start call.
        co_await next_frame();
        rec.note("before");
        throw std::runtime_error("nothing there");
        rec.note("after");
    }(r));
    run_frames(3);
    EXPECT_EQ(r.events.size(), 1u);
    EXPECT_EQ(world.live_sequence_count(), 0u);
}

TEST_F(SequenceTest, EqualTargetsResumeInTheOrderTheirWaitsBegan) {
    Recorder& r = recorder();
    // `name` is taken by value so that the coroutine owns its copy; the caller's temporary string
    // is gone before the wait ends.
    auto named = [](Recorder& rec, std::string name) -> Sequence {
        co_await wait_seconds(0.2f);
        rec.note(name);
    };
    r.start_sequence(named(r, "a"));
    r.start_sequence(named(r, "b"));
    run_frames(13);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].substr(0, 1), "a");
    EXPECT_EQ(r.events[1].substr(0, 1), "b");
}

} // namespace
} // namespace toni
