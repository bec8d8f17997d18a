#pragma once

#include "platform/input/input_script.h"

#include <cstdint>
#include <string>

namespace toni {

class InputSystem;
class World;

// --record and --replay around a run.

// The most frames a recording may hold: a day of game time at 60 frames a second.
constexpr uint64_t k_max_recorded_frames = 24 * 3600 * 60;

// Reads a recording for --replay: a script on the frame clock that gives its frame times, at
// most k_max_recorded_frames of them. Throws InputScriptError.
InputScript load_recording(const std::string& path);

// Writes what the input system has recorded, with the seed and the scene the run started with.
// Returns an error message, or empty.
std::string write_recording(const InputSystem& input, const std::string& path, uint64_t seed,
                            const std::string& scene);

// Steps the world through a recording's frames with their recorded real times, as fast as the
// machine runs them; ends early on a quit, a stop signal or once `seconds` of game time have
// passed. Returns the world's exit code.
int run_replay(World& world, FrameTimes frames, double seconds);

} // namespace toni
