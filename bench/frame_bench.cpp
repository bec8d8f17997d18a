#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include <benchmark/benchmark.h>

namespace toni {
namespace {

struct Ticker : Behaviour {
    int updates = 0;
    void update() override { ++updates; }
};

// Waits in a loop, as the game's sequences do between their steps.
Sequence waiting_loop(float seconds) {
    for (;;) co_await wait_seconds(seconds);
}

// One frame of a world holding `behaviours` behaviours and as many sequences, each waiting
// for a fraction of a second so that a few hundred resume in any frame.
void BM_Frame(benchmark::State& state) {
    clear_log_sinks();
    const int n = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < n; ++i) {
        auto& o = world.create_object("o");
        auto& t = o.add_component<Ticker>();
        t.start_sequence(waiting_loop(0.25f + 0.5f * static_cast<float>(i % 100) / 100.0f));
    }
    world.step(0);
    for (int i = 0; i < 120; ++i) world.step(1.0 / 60.0); // settle into steady state
    for (auto _ : state) world.step(1.0 / 60.0);
    state.counters["behaviours"] = n;
    state.counters["sequences"] = static_cast<double>(world.live_sequence_count());
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace toni
