#pragma once

#include "platform/core/world.h"
#include "platform/input/input_device.h"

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
struct InputScript {
    enum class Clock : uint8_t { game, real };

    struct Entry {
        enum class Action : uint8_t { event, press, tap };
        Ticks time = 0;
        size_t index = 0; // in "events", for messages
        Action action = Action::event;
        InputEvent event; // event; press: the key
        std::string tap;  // tap: the object path
    };

    std::string source; // the file, as named in messages
    Clock clock = Clock::game;
    std::vector<Entry> entries; // in time order
};

// Throws InputScriptError.
InputScript parse_input_script(std::string_view text, const std::string& source);
InputScript load_input_script(const std::string& path);

} // namespace toni
