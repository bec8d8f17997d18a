// Animation phase costs: civilians and soldiers in the hundreds and thousands, each animator
// updated once per frame.

#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/animation/controller_library.h"
#include "platform/core/world.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace toni {
namespace {

// The state machines alone: soldiers whose locomotion parameters flip every 30 frames.
void BM_AnimatorStateUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto controller = ControllerLibrary::shared().get("soldier");
    const int run = controller->parameter_index("idle_run");
    const int stop = controller->parameter_index("run_idle");
    std::vector<AnimatorState> soldiers(count, AnimatorState(controller));
    long frame = 0;
    for (auto _ : state) {
        const bool running = (frame++ / 30) % 2 == 1;
        for (AnimatorState& s : soldiers) {
            s.set_bool_at(run, running);
            s.set_bool_at(stop, !running);
            s.update(1.0 / 60.0, k_identity);
        }
    }
    state.counters["animators"] = count;
}
BENCHMARK(BM_AnimatorStateUpdate)->Arg(100)->Arg(1000)->Arg(5000);

// One world frame with nothing but animators on scene objects (civilians: one state, no
// parameters), through the animation system.
void BM_AnimationPhaseCivilians(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world;
    world.add_system<AnimationSystem>();
    const auto controller = ControllerLibrary::shared().get("civilian");
    for (int i = 0; i < count; ++i)
        world.create_object("Civillian").add_component<Animator>().set_controller(controller);
    world.step(0.0);
    for (auto _ : state) world.step(1.0 / 60.0);
    state.counters["animators"] = count;
}
BENCHMARK(BM_AnimationPhaseCivilians)->Arg(100)->Arg(1000)->Arg(5000);

} // namespace
} // namespace toni
