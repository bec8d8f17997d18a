/*
 * Checks timed input scripts from JSON text to their effect on the input system. The parser turns
 * text into entries, or throws an error whose message starts with the source name and the place of
 * the fault. The fixture then plays a script while frames advance, and a probe writes down what
 * game code would read in each frame. Time matters throughout: an entry waits for the first frame
 * whose clock has reached its time. The last tests cover loading from disk and the key names that
 * scripts use.
 */
#include "tests/input/input_fixture.h"

#include "platform/input/input_script.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace toni {
namespace {

// What the update hooks of each frame see, one line a frame: "<time ms> <what>".
struct ScriptProbe : Behaviour {
    // One line is added by each update, so comparing the whole vector also checks that nothing
    // happened in the quiet frames.
    std::vector<std::string> seen;
    void update() override {
        const InputSystem& in = *world().system<InputSystem>();
        // Each part brings its own leading space, so the parts join in a fixed order whichever are
        // present, and an empty line means that nothing was read.
        std::string line;
        if (in.button("Vertical")) line += " hold-V";
        if (in.axis("Vertical") != 0.0f) line += " V=" + std::to_string(in.axis("Vertical"));
        if (in.key(Key::w)) line += " w";
        if (in.key_down(Key::space)) line += " space-down";
        if (in.joystick_moved()) line += " joystick";
        // Rounded, not cut off: a sum of 0.02 steps may come out just under 60 ms, and truncation
        // would then print 59.
        const long ms = std::lround(world().time_seconds() * 1000);
        seen.push_back(std::to_string(ms) + (line.empty() ? " -" : line));
    }
};

class InputScriptTest : public testing::InputTest {
protected:
    InputScriptTest() {
        // An entry at 0.03 is not due at 0.02 and is due at 0.04, so no result hangs on comparing
        // two nearly equal doubles.
        frame_time = 0.02; // frames at 0.02, 0.04, ...: script times between them
        probe = &world.create_object("Probe").add_component<ScriptProbe>();
    }
    // The name given here is the source that log lines start with, as the missing tap target below
    // expects.
    void play(const std::string& text) { input.play_script(parse_input_script(text, "s.json")); }

    ScriptProbe* probe = nullptr;
};

TEST_F(InputScriptTest, EachEntryPlaysInTheFirstFrameThatReachesItsTime) {
    // At 0.07 three entries land in the frame at 80 ms and play in their written order: the axis
    // goes to 0, then w takes it to 1. Were w held first, the scripted 0 would be the last use of
    // the axis. "press" shows as space-down at 60 ms and is gone at 80.
    play(R"({"events": [
        {"time": 0.03, "hold": "Vertical"},
        {"time": 0.03, "axis": "Vertical", "value": 0.5},
        {"time": 0.05, "press": "space"},
        {"time": 0.07, "release": "Vertical"},
        {"time": 0.07, "axis": "Vertical", "value": 0},
        {"time": 0.07, "hold": "w"},
        {"time": 0.09, "joystick": [0, 0]},
        {"time": 0.11, "joystick": "release"},
        {"time": 0.11, "release": "w"}
    ]})");
    // Seven frames end at 140 ms, one frame after the entries at 0.11 have played at 120 ms, which
    // shows that the released state lasts.
    run_frames(7);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{
                               "20 -",
                               "40 hold-V V=0.500000",
                               "60 hold-V V=0.500000 space-down",
                               "80 hold-V V=1.000000 w", // w holds the button and feeds the axis
                               "100 hold-V w joystick",  // the joystick, used last, rests at 0
                               "120 -",
                               "140 -",
                           }));
    EXPECT_TRUE(input.script_finished());
}

TEST_F(InputScriptTest, ATapPressesTheControlAtItsPathAndAMissingOneIsAnErrorLine) {
    // The path in a tap follows the parents of the scene objects: Jump is made a child of Canvas,
    // so it answers to "Canvas/Jump".
    SceneObject& canvas = element("Canvas", {1000, 500}, {500, 250});
    SceneObject& jump = element("Jump", {100, 100}, {0, 0}, &canvas);
    jump.add_component<Image>();
    int clicks = 0;
    jump.add_component<Button>().on_click().add([&] { ++clicks; });
    // Parsing accepts both paths, because whether a control is there is found out when the entry
    // plays. The frames come at 0.02, 0.04 and 0.06: the first is too early, the second taps Jump,
    // the third misses Nowhere.
    play(R"({"events": [{"time": 0.03, "tap": "Canvas/Jump"},
                        {"time": 0.05, "tap": "Canvas/Nowhere"}]})");
    step();
    EXPECT_EQ(clicks, 0);
    step();
    EXPECT_EQ(clicks, 1); // in the UI phase of the frame that played it
    step();
    // A tap that finds no control throws nothing out of step(); it leaves a log line. The index
    // counts from 0, so events[1] is the second entry.
    EXPECT_TRUE(logged("s.json: events[1].tap: no control takes a tap at \"Canvas/Nowhere\""));
}

TEST_F(InputScriptTest, OnTheRealClockAScriptGoesOnWhileTheGameIsPaused) {
    struct Row {
        const char* clock;
        bool plays_while_paused;
    };
    for (Row row : {Row{"game", false}, Row{"real", true}}) {
        // A time scale of 0 stops the game clock while frames and unscaled time go on, so the two
        // clocks part here.
        world.set_time_scale(0.0f);
        step();
        const double paused_at = world.unscaled_time();
        // Script times are readings of the chosen clock, not delays from the call to play, hence
        // the current real time is added to 0.03. Three frames bring 0.06 seconds of real time,
        // enough to reach the entry, and no game time at all.
        play(std::string(R"({"clock": ")") + row.clock + R"(", "events": [{"time": )" +
             std::to_string(paused_at + 0.03) + R"(, "hold": "w"}]})");
        run_frames(3);
        EXPECT_EQ(input.key(Key::w), row.plays_while_paused) << row.clock;
        world.set_time_scale(1.0f);
        // The real-clock row leaves w held; letting go here and running a frame returns the shared
        // input system to rest.
        input.push(InputEvent::key_event(Key::w, false));
        step();
    }
}

struct BadScript {
    const char* text;
    // The start of the expected message, not all of it: a row may stop before a detail such as the
    // column.
    const char* message;
};

TEST(InputScriptErrors, NameTheFileTheEntryAndTheField) {
    const std::vector<BadScript> cases = {
        {R"({"events": [{"time": 1, "hold": "jump"}]})",
         R"(s.json: events[0].hold: unknown key or button "jump")"},
        {R"({"events": [{"time": 1, "hold": "w"}, {"time": 0.5, "release": "w"}]})",
         "s.json: events[1].time: 0.5 is earlier than the entry before it"},
        {R"({"events": [{"hold": "w"}]})", "s.json: events[0].time: missing"},
        {R"({"events": [{"time": -1, "hold": "w"}]})",
         "s.json: events[0].time: must be a number of seconds, 0 or more"},
        // Beyond what the clock's ticks can hold.
        {R"({"events": [{"time": 47483648083, "hold": "w"}]})",
         "s.json: events[0].time: must be a number of seconds, 0 or more and at most 1e9"},
        {R"({"events": [{"time": "soon", "hold": "w"}]})",
         "s.json: events[0].time: must be a number"},
        {R"({"events": [{"time": 1}]})", "s.json: events[0]: needs one action"},
        {R"({"events": [{"time": 1, "hold": "w", "tap": "Canvas/Jump"}]})",
         R"(s.json: events[0].tap: one action an entry: this one also has "hold")"},
        {R"({"events": [{"time": 1, "axis": "Vertical"}]})", "s.json: events[0].value: missing"},
        {R"({"events": [{"time": 1, "axis": "Vertical", "value": 2}]})",
         "s.json: events[0].value: must be a number from -1 to 1"},
        {R"({"events": [{"time": 1, "axis": "Up", "value": 1}]})",
         R"(s.json: events[0].axis: must be "Horizontal" or "Vertical")"},
        {R"({"events": [{"time": 1, "hold": "w", "value": 1}]})",
         R"(s.json: events[0].value: only an "axis" entry takes a value)"},
        {R"({"events": [{"time": 1, "joystick": [1]}]})",
         "s.json: events[0].joystick: must be a deflection [x, y] or \"release\""},
        {R"({"events": [{"time": 1, "press": "Vertical"}]})",
         R"(s.json: events[0].press: unknown key "Vertical")"},
        {R"({"events": [{"time": 1, "tap": ""}]})", "s.json: events[0].tap: must be a name"},
        {R"({"events": [{"time": 1, "tapp": "Canvas/Jump"}]})",
         "s.json: events[0].tapp: unknown field"},
        {R"({"events": [3]})", "s.json: events[0]: must be an object"},
        {R"({"events": [], "speed": 2})", "s.json: speed: unknown field"},
        {R"({"events": {}})", "s.json: events: must be an array"},
        {R"({"clock": "wall", "events": []})",
         R"(s.json: clock: must be "game", "real" or "frame")"},
        {R"([{"time": 1, "hold": "w"}])", R"(s.json: must be an object with "events")"},
        {"{\"events\": [\n  {\"time\": 1,}\n]}", "s.json: not valid JSON at line 2"},
        {"{\"events\": [\n  {\"time\": 1e999, \"hold\": \"w\"}]}",
         "s.json: not valid JSON at line 2, column 16"},
    };
    for (const BadScript& c : cases) {
        try {
            parse_input_script(c.text, "s.json");
            // Reached when the parser throws nothing. This failure does not end the test, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            // Searching backwards from position 0 can match at the very start or not at all, which
            // makes this a test for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
                << e.what() << "\n  wanted: " << c.message;
        }
    }
}

TEST(InputScriptFiles, LoadByPathAndNameThePathInMessages) {
    // The process id keeps test processes that run at the same time from writing to and removing
    // each other's file.
    const std::string path =
        ::testing::TempDir() + "input_script_" + std::to_string(getpid()) + ".json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // loader opens the file.
    std::ofstream(path) << R"({"events": [{"time": 0.5, "press": "escape"}]})";
    const InputScript script = load_input_script(path);
    EXPECT_EQ(script.source, path);
    // Stops the test here on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(script.entries.size(), 1u);
    EXPECT_EQ(script.entries[0].event.key, Key::escape);
    // Cleans up and at the same time sets up the second half, where the same path must fail to
    // load.
    std::remove(path.c_str());
    try {
        load_input_script(path);
        ADD_FAILURE() << "a missing file was read";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot be read");
    }
}

TEST(KeyNames, EveryNamedKeyReadsBackToItself) {
    for (int code = 0; code < k_key_count; ++code) {
        const Key k = static_cast<Key>(code);
        const std::string_view name = key_name(k);
        // Codes without a name cannot be written in a script and are skipped. Two keys with the
        // same name would fail below, as the name can read back to just one of them.
        if (name.empty()) continue;
        EXPECT_EQ(key_from_name(name), k) << name;
    }
    EXPECT_EQ(key_from_name("W"), std::nullopt); // names are lower case
    EXPECT_EQ(key_name(Key::escape), "escape");
    EXPECT_EQ(key_name(Key::w), "w");
}

} // namespace
} // namespace toni
