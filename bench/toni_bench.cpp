// toni-bench WORKLOAD [options]: runs a named workload headless and prints JSON lines.
//   toni-bench city-worst [--civilians C] [--frames N] [--threads T]   one line
//   toni-bench soak [--missions N] [--seed K] [--threads T]   one line per mission the autopilot
//                                                             plays
// --threads: threads for the simulation's bulk work (default: one per core).
#include "bench/city_worst.h"
#include "bench/soak.h"
#include "platform/core/workers.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads "--threads T" at argv[i]; false when it is not that option.
bool threads_option(int argc, char** argv, int& i, bool& bad) {
    if (std::strcmp(argv[i], "--threads") != 0 || i + 1 >= argc) return false;
    const int v = std::atoi(argv[++i]);
    if (v < 1) {
        std::fprintf(stderr, "toni-bench: bad value for --threads\n");
        bad = true;
    } else {
        toni::set_worker_threads(v);
    }
    return true;
}

int soak(int argc, char** argv) {
    toni::bench::SoakOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        bool bad = false;
        if (threads_option(argc, argv, i, bad)) {
            if (bad) return 2;
        } else if ((a == "--missions" || a == "--seed") && i + 1 < argc) {
            const long long v = std::atoll(argv[++i]);
            if (v < 0 || (a == "--missions" && v == 0)) {
                std::fprintf(stderr, "toni-bench: bad value for %s\n", a.c_str());
                return 2;
            }
            if (a == "--missions")
                options.missions = static_cast<int>(v);
            else
                options.seed = static_cast<uint64_t>(v);
        } else {
            std::fprintf(stderr, "toni-bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    return toni::bench::run_soak(options, stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "soak") == 0) return soak(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "city-worst") != 0) {
        std::fprintf(stderr,
                     "usage: toni-bench city-worst [--civilians C] [--frames N] [--threads T]\n"
                     "       toni-bench soak [--missions N] [--seed K] [--threads T]\n");
        return 2;
    }
    toni::bench::CityWorstOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        bool bad = false;
        if (threads_option(argc, argv, i, bad)) {
            if (bad) return 2;
        } else if ((a == "--civilians" || a == "--frames") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            if (v < 0 || (a == "--frames" && v == 0)) {
                std::fprintf(stderr, "toni-bench: bad value for %s\n", a.c_str());
                return 2;
            }
            (a == "--civilians" ? options.civilians : options.frames) = v;
        } else {
            std::fprintf(stderr, "toni-bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("%s\n", toni::bench::run_city_worst(options).c_str());
    return 0;
}
