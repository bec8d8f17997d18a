#pragma once

#include "platform/input/input_script.h"

#include <cstdint>
#include <string>

namespace toni {

class InputSystem;
class World;

// --record and --replay around a run.

// Reads a recording for --replay: a script on the frame clock that gives its frame times.
// Throws InputScriptError.
InputScript load_recording(const std::string& path);

// Writes what the input system has recorded, with the seed and the scene the run started with.
// Returns an error message, or empty.
std::string write_recording(const InputSystem& input, const std::string& path, uint64_t seed,
                            const std::string& scene);

// Steps the world through a recording's frames with their recorded real times, as fast as the
// machine runs them; ends early on a quit. Returns the world's exit code.
int run_replay(World& world, FrameTimes frames);

} // namespace toni
