/*
 * Records a run that mixes scripted input, pushed events, pauses, a resize and uneven frame times,
 * then replays the recording in a second, identical world and expects the same run. `record`
 * pushes a frame's events and then steps, `ControlsProbe` writes what the controls read in that
 * frame, and `replay` steps with the frame times from the file. The remaining tests cover the
 * recorded header and frame runs, `FrameTimes` by itself, and the parser's frame-clock entries and
 * error messages.
 */
#include "tests/input/input_fixture.h"

#include "platform/core/log.h"
#include "platform/input/input_recording.h"
#include "platform/input/input_script.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace toni {
namespace {

using Kind = InputEvent::Kind;

// One line a frame of everything the controls read, floats exactly ("%a"). P pauses and
// resumes the game, as the game's pause menu does.
struct ControlsProbe : Behaviour {
    // Both pointers lead into the owning `Controls` and must be set before the first step, since
    // `update` uses them unchecked.
    std::vector<std::string>* trace = nullptr;
    int* clicks = nullptr;
    void update() override {
        const InputSystem& in = *world().system<InputSystem>();
        // Acts on the press, not on the held key, so a second toggle needs P released and pressed
        // again.
        if (in.key_down(Key::p)) world().set_time_scale(world().time_scale() > 0 ? 0.0f : 1.0f);
        const Vec2 d = in.joystick_deflection();
        char line[400];
        std::snprintf(line, sizeof line,
                      "%llu t=%lld dt=%a H=%a V=%a bH=%d bV=%d w=%d spaceDown=%d j=%d %a %a "
                      "throttle=%a clicks=%d",
                      static_cast<unsigned long long>(world().frame_count()),
                      static_cast<long long>(world().now_ticks()), world().delta_time(),
                      in.axis(Axis::horizontal), in.axis(Axis::vertical),
                      in.button(Axis::horizontal), in.button(Axis::vertical), in.key(Key::w),
                      in.key_down(Key::space), in.joystick_moved(), d.x, d.y, in.axis("Throttle"),
                      *clicks);
        trace->push_back(line);
    }
};

// Events that a device would send every frame: a replay must not hear them.
struct ChattyDevice : InputDevice {
    // The recorded run releases W in frame 14, so a replay that listened to this device would show
    // W held and the stick at full in its trace.
    void poll(std::vector<InputEvent>& out) override {
        out.push_back(InputEvent::key_event(Key::w, true));
        out.push_back(InputEvent::stick_event(Vec2(1.0f, 1.0f)));
    }
};

// A world with the UI on a 1000 x 500 screen, a joystick, a touch button on "Throttle", a
// button "Jump" that counts its clicks, and the probe; nothing has run yet.
struct Controls {
    // Declared first because `ui` and `input` are references to systems that this world creates.
    World world;
    UiSystem& ui = world.add_system<UiSystem>();
    InputSystem& input = world.add_system<InputSystem>();
    std::vector<std::string> trace;
    int clicks = 0;

    // The click callback captures `this` and the probe keeps pointers to `trace` and `clicks`, so
    // a `Controls` must stay where it was built.
    Controls() {
        ui.set_reference_height(500);
        ui.set_screen_size({1000, 500});
        SceneObject& canvas = element("Canvas", {1000, 500}, {500, 250}, nullptr);
        // Positions inside the canvas count from its centre at (500, 250), which puts the
        // joystick's centre at (150, 150), the throttle's at (900, 100) and Jump's at (750, 250)
        // on the screen. The finger positions in `record` rely on these.
        SceneObject& pad = element("joystick", {200, 200}, {-350, -100}, &canvas);
        pad.add_component<VirtualJoystick>();
        auto& throttle =
            element("throttle", {100, 100}, {400, -150}, &canvas).add_component<TouchButton>();
        throttle.axis_name = "Throttle";
        SceneObject& jump = element("Jump", {100, 100}, {250, 0}, &canvas);
        jump.add_component<Image>();
        jump.add_component<Button>().on_click().add([this] { ++clicks; });
        auto& probe = world.create_object("Probe").add_component<ControlsProbe>();
        probe.trace = &trace;
        probe.clicks = &clicks;
    }

    SceneObject& element(const std::string& name, Vec2 size, Vec2 position, SceneObject* parent) {
        SceneObject& o = world.create_object(name);
        if (parent) o.set_parent(parent, false);
        auto& rect = o.add_component<RectTransform>();
        if (!parent) rect.set_anchors(Vec2(0.0f), Vec2(0.0f));
        rect.set_size(size);
        rect.set_anchored_position(position);
        return o;
    }
};

// Frame times of the recorded run: fixed 1/60 s frames, a long stall, slower frames and a pause.
double recorded_frame_time(int frame) {
    if (frame == 12) return 0.5; // clamped by the world to 1/3 s of game time
    return frame < 20 ? 1.0 / 60.0 : 0.031;
}

class InputRecordingTest : public testing::TestWorld {
protected:
    // Runs the recorded side: every source the input system has, over `frames` frames.
    void record(Controls& c, int frames) {
        // The second tap names no control on purpose: its error line carries the entry's index, 4,
        // and the replay has to log the same line.
        c.input.play_script(parse_input_script(R"({"events": [
            {"time": 0.05, "press": "space"},
            {"time": 0.05, "hold": "Horizontal"},
            {"time": 0.05, "axis": "Horizontal", "value": -0.25},
            {"time": 0.1, "tap": "Canvas/Jump"},
            {"time": 0.1, "tap": "Canvas/Nowhere"},
            {"time": 0.7, "joystick": [0.3, 0.4]},
            {"time": 0.8, "joystick": "release"},
            {"time": 0.8, "release": "Horizontal"}
        ]})",
                                               "walk.json"));
        c.input.start_recording();
        // JSON has no way to write NaN as a number, so a stick reading with one tests that the
        // recorded and replayed runs still agree.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int f = 1; f <= frames; ++f) {
            InputSystem& in = c.input;
            switch (f) {
            case 2:
                in.push(InputEvent::key_event(Key::w, true));
                in.push(InputEvent::stick_event(Vec2(0.5f, 1.5f)));
                break;
            case 4: // two fingers at once: the joystick and the touch button
                in.push(InputEvent::pointer_event(Kind::pointer_down, 3, {190, 170}));
                in.push(InputEvent::pointer_event(Kind::pointer_down, 4, {900, 110}));
                break;
            case 6:
                in.push(InputEvent::pointer_event(Kind::pointer_move, 3, {100.125f, 230}));
                in.push_tap("Canvas/Jump");
                in.push_tap("Canvas/Missing");
                break;
            case 9:
                in.push(InputEvent::pointer_event(Kind::pointer_up, 3, {0, 0}));
                in.push(InputEvent::stick_event(Vec2(nan, -0.7f)));
                break;
            case 14:
                in.push(InputEvent::key_event(Key::p, true)); // paused: game time stands still
                in.push(InputEvent::key_event(Key::w, false));
                break;
            case 17:
                in.push(InputEvent::pointer_event(Kind::pointer_up, 4, {0, 0}));
                c.ui.set_screen_size({2000, 1000}); // the window grew
                // P has been down since frame 14, so it must go up before another press counts as
                // `key_down`. Both events fall in this one frame, and the probe resumes the game.
                in.push(InputEvent::key_event(Key::p, false));
                in.push(InputEvent::key_event(Key::p, true));
                break;
            case 19: // a tap on Jump on the new screen, by a finger
                // The 1000-high screen is twice the reference height, so Jump's centre has moved
                // from (750, 250) to (1500, 500). Pressing and lifting within one frame must still
                // count as a click.
                in.push(InputEvent::pointer_event(Kind::pointer_down, 7, {1500, 500}));
                in.push(InputEvent::pointer_event(Kind::pointer_up, 7, {1500, 500}));
                break;
            case 22:
                // A deflection of length 2 lies beyond full tilt, so the replay is tested with an
                // out-of-range value too.
                in.push(InputEvent::joystick_event(true, Vec2(2.0f, 0.0f)));
                in.push(InputEvent::key_event(Key::f3, true));
                break;
            }
            // Stepping after the pushes makes frame `f` the one that takes them.
            c.world.step(recorded_frame_time(f));
        }
    }

    // Plays a recording's text into `c` the way toni --replay does; returns the frames stepped.
    int replay(Controls& c, const std::string& text) {
        InputScript script = parse_input_script(text, "rec.json");
        // The frame times must be taken before the script is moved into the input system, which
        // may leave its vectors empty.
        FrameTimes frames(script.frame_times);
        c.input.play_script(std::move(script));
        int stepped = 0;
        // The loop tests whether there is a value, not the value itself, so a recorded frame of 0
        // s is stepped and only the end of the runs stops it.
        while (const auto dt = frames.next()) {
            c.world.step(*dt);
            ++stepped;
        }
        return stepped;
    }
};

TEST_F(InputRecordingTest, AReplayPlaysTheSameFramesAndRecordsTheSameFile) {
    constexpr int k_frames = 30;
    Controls original;
    record(original, k_frames);
    // The seed and scene name are only passed through to the file, so the same pair has to be
    // given again below for the two texts to match.
    const std::string text = original.input.recording()->to_text(42, "1");
    const std::vector<std::string> original_log = log_texts();
    // Empties the log so that the later comparison sees only the replay's lines.
    log.clear();

    Controls replayed;
    replayed.input.add_device(std::make_unique<ChattyDevice>());
    // Recording while replaying yields a second file to hold against the first.
    replayed.input.start_recording();
    EXPECT_EQ(replay(replayed, text), k_frames);

    // The trace holds frame counts, ticks and hexadecimal floats, so equality here means the same
    // bits and not merely close values.
    EXPECT_EQ(replayed.trace, original.trace);
    // The replay's script is called "rec.json", yet the tap errors must still name "walk.json" and
    // the pushed tap as their source.
    EXPECT_EQ(log_texts(), original_log);
    EXPECT_EQ(replayed.input.recording()->to_text(42, "1"), text);
    // `replay` never sets a screen size, so the new one can only have come from the recording.
    EXPECT_EQ(replayed.ui.screen_size(), Vec2(2000, 1000));
    // The run did what it was given: two clicks by tap, one by finger, and the error lines.
    EXPECT_EQ(original.clicks, 3);
    EXPECT_TRUE(logged("walk.json: events[4].tap: no control takes a tap at \"Canvas/Nowhere\""));
    EXPECT_TRUE(logged("input: pushed tap: no control takes a tap at \"Canvas/Missing\""));
    // After the replay the devices are heard again.
    replayed.world.step(1.0 / 60.0);
    // W was released in frame 14 of the recording, so a held W now can only come from the device.
    EXPECT_TRUE(replayed.input.key(Key::w));
}

TEST_F(InputRecordingTest, TheFileHoldsTheSeedTheSceneAndFrameTimesInRuns) {
    Controls c;
    record(c, 30);
    const InputScript script =
        parse_input_script(c.input.recording()->to_text(18446744073709551615ull, "city"), "r");
    EXPECT_EQ(script.clock, InputScript::Clock::frame);
    // This is the largest 64-bit unsigned value. A double cannot hold it exactly, so the seed must
    // not pass through one on its way in or out of the file.
    EXPECT_EQ(script.seed, 18446744073709551615ull);
    EXPECT_EQ(script.scene, "city");
    // Counts and nanoseconds of the 30 frames. The first is recorded as 0, frames 2 to 11 are 1/60
    // s, frame 12 is the stall, 13 to 19 are 1/60 s again and 20 to 30 take 0.031 s. The stall
    // keeps its full half second, not the clamped game time, so that the replay's world can clamp
    // it again.
    const std::vector<std::pair<uint64_t, Ticks>> runs = {
        {1, 0}, {10, 16'666'667}, {1, 500'000'000}, {7, 16'666'667}, {11, 31'000'000}};
    ASSERT_EQ(script.frame_times.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(script.frame_times[i].count, runs[i].first) << i;
        EXPECT_EQ(script.frame_times[i].delta, runs[i].second) << i;
    }
}

TEST(FrameTimesTest, HandsOutEachRunsFramesThenNothing) {
    FrameTimes frames({{2, 10'000'000}, {1, 0}});
    EXPECT_EQ(frames.total_frames(), 3u);
    // An optional equals a number only when it holds one, so the final 0.0 proves that a
    // zero-length frame is handed out and not taken for the end.
    for (double want : {0.01, 0.01, 0.0}) EXPECT_EQ(frames.next(), want);
    EXPECT_EQ(frames.next(), std::nullopt);
    EXPECT_EQ(FrameTimes().next(), std::nullopt);
}

TEST(RecordingScripts, FrameClockEntriesAndTheirErrors) {
    const InputScript ok = parse_input_script(
        R"({"clock": "frame", "events": [
            {"frame": 1, "pointer": "down", "id": 2, "at": [10, 20.5]},
            {"frame": 1, "pointer": "up", "id": -1},
            {"frame": 3, "stick": [0.5, -1]},
            {"frame": 3, "screen": [800, 600]},
            {"frame": 4, "tap": "Canvas/Play", "as": "menu.json: events[0].tap"}]})",
        "r.json");
    ASSERT_EQ(ok.entries.size(), 5u);
    EXPECT_EQ(ok.entries[0].event.kind, Kind::pointer_down);
    EXPECT_EQ(ok.entries[0].event.pointer, 2);
    EXPECT_EQ(ok.entries[0].event.value, Vec2(10, 20.5f));
    EXPECT_EQ(ok.entries[1].event.pointer, -1);
    // On the frame clock an entry's `time` holds its frame number.
    EXPECT_EQ(ok.entries[2].time, 3);
    EXPECT_EQ(ok.entries[2].event.kind, Kind::stick);
    // A resize is an action of its own, not an input event.
    EXPECT_EQ(ok.entries[3].action, InputScript::Entry::Action::screen);
    EXPECT_EQ(ok.entries[4].tap_as, "menu.json: events[0].tap");

    struct Bad {
        const char* text;
        const char* message;
    };
    // Several rows mirror what the script above may do: two entries can share a frame but a later
    // one cannot go back, and a frame time of 0 s is fine while a negative one is not. Others pin
    // fields to their clock, such as "time" being refused on the frame clock and "frame_times"
    // being refused off it.
    for (const Bad& c : std::vector<Bad>{
             {R"({"clock": "frame", "events": [{"time": 1, "hold": "w"}]})",
              "r.json: events[0].time: unknown field"},
             {R"({"clock": "frame", "events": [{"frame": 0, "hold": "w"}]})",
              "r.json: events[0].frame: must be a frame number, 1 or more"},
             {R"({"clock": "frame", "events": [{"frame": 2.5, "hold": "w"}]})",
              "r.json: events[0].frame: must be a frame number"},
             {R"({"clock": "frame", "events": [{"frame": 3, "hold": "w"},
                                                {"frame": 2, "hold": "s"}]})",
              "r.json: events[1].frame: 2 is earlier than the entry before it: frames never"},
             {R"({"events": [{"time": 1, "pointer": "down", "at": [1, 2]}]})",
              "r.json: events[0].id: missing"},
             {R"({"events": [{"time": 1, "pointer": "press", "id": 1}]})",
              R"(r.json: events[0].pointer: must be "down", "move" or "up")"},
             {R"({"events": [{"time": 1, "pointer": "move", "id": 1}]})",
              "r.json: events[0].at: missing"},
             {R"({"events": [{"time": 1, "pointer": "up", "id": 1, "at": [1, 2]}]})",
              R"(r.json: events[0].at: an "up" pointer entry takes no point)"},
             {R"({"events": [{"time": 1, "hold": "w", "id": 1}]})",
              R"(r.json: events[0].id: only a "pointer" entry takes "id")"},
             {R"({"events": [{"time": 1, "hold": "w", "as": "x"}]})",
              R"(r.json: events[0].as: only a "tap" entry takes "as")"},
             {R"({"events": [{"time": 1, "stick": [1]}]})",
              "r.json: events[0].stick: must be a position [x, y]"},
             {R"({"events": [{"time": 1, "screen": [0, 600]}]})",
              "r.json: events[0].screen: the width and height must be more than 0"},
             {R"({"clock": "frame", "seed": -3, "events": []})",
              "r.json: seed: must be a whole number"},
             {R"({"clock": "frame", "scene": "", "events": []})", "r.json: scene: must be"},
             {R"({"clock": "frame", "frame_times": [[0, 0.1]], "events": []})",
              "r.json: frame_times[0]: must be [count, seconds] with a count of 1 or more"},
             {R"({"clock": "frame", "frame_times": [[2, -0.1]], "events": []})",
              "r.json: frame_times[0]: the seconds must be from 0 to 3600"},
             {R"({"frame_times": [[2, 0.1]], "events": []})",
              R"(r.json: frame_times: only a script on the "frame" clock)"},
         }) {
        try {
            parse_input_script(c.text, "r.json");
            // Reached only when the parser did not throw, which would otherwise let a bad script
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test, and the expected messages may stop short of the full text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
                << e.what() << "\n  wanted: " << c.message;
        }
    }
}

} // namespace
} // namespace toni
