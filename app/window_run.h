#pragma once

namespace toni {

class Autopilot;
struct Options;
class World;

// Runs the loaded world in a window until it is closed, the game quits, or (when given)
// --seconds of game time have passed; saves the --screenshot-at frames on the way. With an
// autopilot it plays before each frame, and with --missions the run ends with 0 once that
// mission is completed. Returns the exit code; 1 with a message when no window can be opened.
int run_window(World& world, const Options& options, Autopilot* autopilot = nullptr);

} // namespace toni
