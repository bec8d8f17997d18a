// toni-bench WORKLOAD [--civilians C] [--frames N]: runs a named workload headless and prints
// one JSON line.
#include "bench/city_worst.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "city-worst") != 0) {
        std::fprintf(stderr, "usage: toni-bench city-worst [--civilians C] [--frames N]\n");
        return 2;
    }
    toni::bench::CityWorstOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--civilians" || a == "--frames") && i + 1 < argc) {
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
