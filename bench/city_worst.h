#pragma once

#include <string>

namespace toni::bench {

struct CityWorstOptions {
    int civilians = 24;
    int frames = 3600; // of 1/60 s
};

// Runs the "city-worst" workload on the game's runtime and returns its one JSON line.
std::string run_city_worst(const CityWorstOptions& options);

} // namespace toni::bench
