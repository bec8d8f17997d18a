#pragma once

#include <cstdint>
#include <cstdio>

namespace toni::bench {

struct SoakOptions {
    int missions = 100;
    uint64_t seed = 1;
    double seconds_per_mission = 900.0; // of game time; a mission taking longer fails the run
};

// Runs the autopilot headless in the city for `missions` missions and prints one JSON line per
// completed mission to `out`: its number, the game time, the frames and milliseconds a frame over
// it, the peak and current resident memory, the live scene objects and the civilians among them,
// and the deaths so far. Returns 0, or 1 when a mission ran out of time.
int run_soak(const SoakOptions& options, std::FILE* out);

} // namespace toni::bench
