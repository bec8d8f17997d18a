// Navigation costs on the city-worst workload's 10 x 10 block city.

#include "platform/navigation/nav_crowd.h"
#include "tests/navigation/city.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace toni {
namespace {

const NavMesh& city_mesh() {
    static const std::unique_ptr<NavMesh> mesh = NavMesh::build(test::box_city(10));
    return *mesh;
}

void BM_NavMeshBuildCity(benchmark::State& state) {
    const NavGeometry city = test::box_city(10);
    for (auto _ : state) {
        auto mesh = NavMesh::build(city);
        benchmark::DoNotOptimize(mesh.get());
    }
}
BENCHMARK(BM_NavMeshBuildCity)->Unit(benchmark::kMillisecond);

// One navigation phase of 25 soldiers plus civilians (the argument counts both) walking their
// loops of near waypoints, with the waypoint checks that re-target them.
void BM_CrowdUpdateCity(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    NavCrowd crowd(city_mesh());
    test::CityWalkers walkers(crowd, agents - 25);
    // The first update computes every agent's first path; measure the steady walk after it.
    for (int frame = 0; frame < 60; ++frame) walkers.step(1.0 / 60.0);
    const long waypoints_before = walkers.waypoints;
    for (auto _ : state) walkers.step(1.0 / 60.0);
    state.counters["agents"] = agents;
    // New paths asked for per update, computed in the next one.
    state.counters["paths/update"] =
        benchmark::Counter(static_cast<double>(walkers.waypoints - waypoints_before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrowdUpdateCity)->Arg(25)->Arg(250)->Arg(2500)->Unit(benchmark::kMillisecond);

// The first update after every agent was given a far destination at once: all of those paths
// are computed in that one update.
void BM_CrowdFarTargetsAtOnce(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        NavCrowd crowd(city_mesh());
        for (int i = 0; i < agents; ++i) {
            const NavAgentId id = crowd.add_agent(test::crossing(10, i % 9, (i / 9) % 9));
            crowd.set_destination(id, test::crossing(10, 8 - i % 9, 8 - (i / 9) % 9));
        }
        state.ResumeTiming();
        crowd.update(1.0 / 60.0);
    }
    state.counters["agents"] = agents;
}
BENCHMARK(BM_CrowdFarTargetsAtOnce)->Arg(25)->Arg(250)->Arg(2500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace toni
