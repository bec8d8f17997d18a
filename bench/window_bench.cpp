// toni-window-bench [--civilians C] [--frames N] [--msaa S] [--scene-only]: the drawn frame's cost.
// Opens the 1280 x 720 window (vsync off, no cap) on the city at mission 13 with C civilians in all
// (240 by default), the scene drawn with S samples a pixel (1 by default: no multisampling), then
// times N frames of the scene pass, the UI pass and the swap (the simulation between them is not
// timed) and prints one JSON line: median and 95th percentile in milliseconds, the median processor
// time a frame takes on all threads (a software GL driver's among them) and on the drawing thread
// alone, steadier than wall time on a busy machine, the time the models took to read, the renderer
// to set up (the models among it) and the city to load, the scene pass's draw calls in the last
// frame, the samples and the GL renderer.
#include "app/register_types.h"
#include "game/missions/LevelManager.h"
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/settings_store.h"
#include "platform/render/model_library.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/runtime/services.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace toni;

namespace {

constexpr double k_frame = 1.0 / 60.0;
constexpr double k_mission_loaded = 10.0; // game seconds: the mission's build is over
constexpr int k_civilian_templates = 25;
constexpr int k_mission = 13;

constexpr int k_layer_soldiers = 11, k_layer_civilians = 12;

int count_on_layer(const World& world, int layer) {
    int n = 0;
    for (const SceneObject* root : world.roots())
        if (root->layer() == layer && !root->pending_destroy()) ++n;
    return n;
}

// More civilians on their loop's points, spread across the road.
void add_civilians(World& world, int wanted) {
    SceneObject* loop = world.find("Ai_Civillian");
    if (!loop) return;
    const int points = loop->child_count();
    for (int k = count_on_layer(world, k_layer_civilians); k < wanted; ++k) {
        SceneObject& original = world.templates().get(
            "civilian_" + std::string(k % k_civilian_templates < 9 ? "0" : "") +
            std::to_string(k % k_civilian_templates + 1));
        const int lane = (k / points) % 5 - 2;
        const Vec3 at = loop->child(k % points)->position() + Vec3(1.5f * lane, 0, 1.5f * lane);
        world.instantiate(original, at, k_identity).set_name("Civillian");
    }
}

// Processor time of every thread of the program (the GL driver's too), in milliseconds.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The calling thread's.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    int civilians = 240, frames = 300, msaa = 1;
    bool scene_only = false; // --scene-only: the UI pass left out, to see what it costs
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene-only") == 0) {
            scene_only = true;
            continue;
        }
        const bool known = std::strcmp(argv[i], "--civilians") == 0 ||
                           std::strcmp(argv[i], "--frames") == 0 ||
                           std::strcmp(argv[i], "--msaa") == 0;
        if (!known || i + 1 >= argc || std::atoi(argv[i + 1]) <= 0) {
            std::fprintf(stderr, "usage: toni-window-bench [--civilians C] [--frames N] [--msaa S] "
                                 "[--scene-only]\n");
            return 2;
        }
        (std::strcmp(argv[i], "--civilians") == 0 ? civilians
         : std::strcmp(argv[i], "--frames") == 0  ? frames
                                                  : msaa) = std::atoi(argv[i + 1]);
        ++i;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    set_log_level(LogLevel::error);
    SettingsStore store = SettingsStore::open(":memory:");
    set_active_settings(&store);
    register_all_types();

    WindowSettings settings;
    settings.vsync = false;
    settings.fps_cap = 0;
    std::string error;
    auto window = Window::open(settings, error);
    if (!window) {
        std::fprintf(stderr, "toni-window-bench: %s\n", error.c_str());
        return 1;
    }
    int code = 0;
    try {
        World world;
        install_services(world);
        const auto setup_start = std::chrono::steady_clock::now();
        Renderer renderer(*window, msaa); // reads the models, builds the meshes and programs
        const auto scene_start = std::chrono::steady_clock::now();
        world.load_scene_now("1");
        const auto scene_end = std::chrono::steady_clock::now();
        const auto ms_between = [](auto from, auto to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        while (world.time_seconds() < k_mission_loaded) world.step(k_frame);
        // On to mission 13 the way a completed mission moves on: the number counted up, the
        // last mission cleared and the next one built by the level manager.
        SceneObject* main_object = world.find("Main");
        LevelManager* manager =
            main_object ? main_object->child(0)->get_component<LevelManager>() : nullptr;
        if (!manager) throw SceneError("the city has no level manager on Main");
        GameManager::general_mission_number = k_mission;
        GameManager::Register_int_in_Pref("mission_number", k_mission);
        manager->start_sequence(manager->load_mission(manager->loading_panel, manager->level_panel,
                                                      k_mission, true, false));
        const double loaded_at = world.time_seconds() + k_mission_loaded;
        while (world.time_seconds() < loaded_at) world.step(k_frame);
        add_civilians(world, civilians);
        for (int i = 0; i < 30; ++i) { // warm-up: buffers grown, shaders compiled
            world.step(k_frame);
            renderer.render(world, k_frame);
            renderer.present();
        }
        std::vector<double> ms, cpu_ms, main_ms;
        ms.reserve(static_cast<size_t>(frames));
        cpu_ms.reserve(static_cast<size_t>(frames));
        main_ms.reserve(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            world.step(k_frame);
            window->poll_events();
            const double c0 = process_cpu_ms();
            const double m0 = thread_cpu_ms();
            const auto t0 = std::chrono::steady_clock::now();
            if (scene_only)
                renderer.render_scene(world, k_frame);
            else
                renderer.render(world, k_frame);
            renderer.present();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            cpu_ms.push_back(process_cpu_ms() - c0);
            main_ms.push_back(thread_cpu_ms() - m0);
        }
        std::printf("{\"workload\": \"window-city\", \"mission\": %d, \"civilians\": %d, "
                    "\"soldiers\": %d, \"ui\": %s, \"frames\": %d, \"width\": %d, \"height\": %d, "
                    "\"msaa\": %d, \"median_ms\": %.3f, "
                    "\"p95_ms\": %.3f, \"cpu_ms\": %.3f, \"main_ms\": %.3f, \"models_ms\": %.1f, "
                    "\"renderer_ms\": %.1f, \"city_load_ms\": %.1f, \"scene_draws\": %zu, "
                    "\"gl_renderer\": "
                    "\"%s\", \"video_driver\": \"%s\"}\n",
                    GameManager::general_mission_number, count_on_layer(world, k_layer_civilians),
                    count_on_layer(world, k_layer_soldiers), scene_only ? "false" : "true", frames,
                    static_cast<int>(window->drawable_size().x),
                    static_cast<int>(window->drawable_size().y), renderer.msaa(),
                    percentile(ms, 0.5), percentile(ms, 0.95), percentile(cpu_ms, 0.5),
                    percentile(main_ms, 0.5), ModelLibrary::shared().load_seconds() * 1000.0,
                    ms_between(setup_start, scene_start), ms_between(scene_start, scene_end),
                    renderer.scene_draw_calls(), window->gl_renderer().c_str(),
                    window->video_driver().c_str());
    } catch (const SceneError& e) {
        std::fprintf(stderr, "toni-window-bench: %s\n", e.what());
        code = 1;
    }
    set_active_settings(nullptr);
    return code;
}
