#pragma once

#include "platform/core/world.h"
#include "platform/input/input_device.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// An input script that cannot be used. The message names the file, the entry and the field:
// "walk.json: events[3].hold: unknown key or button \"jump\"".
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input for a run without a player: a timeline of what to hold, let go, move and tap.
//
//   {"clock": "game",
//    "events": [{"time": 0.5, "hold": "w"},
//               {"time": 2.0, "release": "w"},
//               {"time": 2.0, "axis": "Horizontal", "value": -0.5},
//               {"time": 2.0, "hold": "Horizontal"},
//               {"time": 3.0, "joystick": [0.0, 1.0]},
//               {"time": 4.0, "joystick": "release"},
//               {"time": 4.5, "press": "escape"},
//               {"time": 5.0, "tap": "Canvas/walk_controls/Jump"}]}
//
// Each entry has a time in seconds (never earlier than the entry before it) and one action:
// "hold" / "release" a key ("w", "up", "escape", see key_name) or a button ("Horizontal",
// "Vertical"); "press" a key (down and up again within one frame); set an "axis" to a
// "value" in -1..1; put a finger on the on-screen "joystick" at a deflection [x, y] (clamped to
// the unit circle) or "release" it; "tap" the UI control at an object path. The clock is game
// time ("game", the default; it stands still while the game is paused) or real time ("real").
//
// A recording (toni --record) runs on the frame clock: each entry names the frame whose input
// phase plays it, counted from 1 (the first frame after the script starts), and the file holds
// the seed, the scene and the real time of every frame, as runs of equal frames:
//
//   {"clock": "frame", "seed": 25, "scene": "1",
//    "frame_times": [[1, 0], [600, 0.016666667]],
//    "events": [{"frame": 2, "screen": [1280, 720]},
//               {"frame": 40, "pointer": "down", "id": 1, "at": [170, 170]},
//               {"frame": 41, "pointer": "move", "id": 1, "at": [180, 200]},
//               {"frame": 90, "pointer": "up", "id": 1},
//               {"frame": 95, "stick": [0.5, -1]},
//               {"frame": 99, "hold": "space"}]}
//
// Besides the actions above, a frame-clock entry may move a finger or the mouse ("pointer":
// "down" / "move" at a screen point [x, y] in pixels from the bottom-left corner, or "up"; "id"
// tells fingers apart), stand a gamepad's left "stick" at [x, y] (x right, y forward), or lay the
// UI out on a "screen" of [width, height] pixels. Any script may use every action. A recorded
// tap keeps, "as", the name its error line gave in the run that was recorded, so that a replay
// writes the same lines: {"frame": 7, "tap": "Canvas/Play", "as": "walk.json: events[3].tap"}.
struct InputScript {
    enum class Clock : uint8_t { game, real, frame };

    struct Entry {
        enum class Action : uint8_t { event, press, tap, screen };
        Ticks time = 0;   // on the script's clock: nanoseconds, or the frame number
        size_t index = 0; // in "events", for messages
        Action action = Action::event;
        InputEvent event; // event; press: the key; screen: the size in event.value
        std::string tap;  // tap: the object path
        // tap: the entry's name in an error line when nothing takes the tap; empty: this
        // script's own ("walk.json: events[3].tap"). A recording keeps the original's.
        std::string tap_as;
    };

    // `count` frames in a row, each stepped with `delta` of real time.
    struct FrameRun {
        uint64_t count = 0;
        Ticks delta = 0;
    };

    std::string source; // the file, as named in messages
    Clock clock = Clock::game;
    std::vector<Entry> entries; // in time order
    // A recording's: the seed the run was played with, the scene it started in, and its frame
    // times (empty when the file gives none).
    std::optional<uint64_t> seed;
    std::string scene;
    std::vector<FrameRun> frame_times;
};

// Hands out a recording's frame times one frame after the other, for the loop that replays it.
class FrameTimes {
public:
    FrameTimes() = default;
    explicit FrameTimes(std::vector<InputScript::FrameRun> runs) : runs_(std::move(runs)) {}
    // The real time to step the next frame with, in seconds; none once the recording is over.
    std::optional<double> next();
    uint64_t total_frames() const;

private:
    std::vector<InputScript::FrameRun> runs_;
    size_t run_ = 0;
    uint64_t used_ = 0; // frames of runs_[run_] handed out
};

// Throws InputScriptError.
InputScript parse_input_script(std::string_view text, const std::string& source);
InputScript load_input_script(const std::string& path);

} // namespace toni
