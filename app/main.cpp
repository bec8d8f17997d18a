#include "app/autopilot.h"
#include "app/controls.h"
#include "app/options.h"
#include "app/prefs_command.h"
#include "app/recording.h"
#include "app/register_types.h"
#include "app/stop_signal.h"
#include "app/window_run.h"
#include "game/state/game_state.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/net/page_fetch_service.h"
#include "platform/prefs/settings_store.h"
#include "platform/runtime/services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

using namespace toni;

namespace {

// Headless: frames of 1/60 s of real time, as fast as the machine runs them. With the
// autopilot, it plays before each frame; asked for `missions`, the run ends with 0 once that
// mission is completed and with 3 when the time runs out first.
int run_headless(World& world, double seconds, Autopilot* autopilot = nullptr, int missions = 0) {
    constexpr double k_frame = 1.0 / 60.0;
    // A game paused for good would never reach its time: stop on real frames as well.
    const double frame_limit = (seconds + 60.0) * 60.0 * 10.0;
    for (double frames = 0; world.time_seconds() < seconds && frames < frame_limit; ++frames) {
        if (stop_signal()) return world.exit_code();
        if (autopilot) {
            autopilot->before_frame(world);
            if (!autopilot->refusal().empty()) {
                std::cerr << "toni: " << autopilot->refusal() << "\n";
                return 2;
            }
        }
        if (missions > 0 && autopilot->last_completed_mission() >= missions) return 0;
        world.step(k_frame);
        if (world.quit_requested()) break;
    }
    if (missions > 0 && !world.quit_requested() && !stop_signal()) {
        std::cerr << "toni: mission " << missions << " not completed in " << seconds
                  << " s of game time\n";
        return 3;
    }
    return world.exit_code();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "prefs")
        return run_prefs_command({args.begin() + 1, args.end()});

    Options options;
    if (const std::string error = parse_options(args, options); !error.empty()) {
        std::cerr << "toni: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << options_help();
        return 0;
    }

    // Headless runs and replays end on SIGINT and SIGTERM as on a quit; a window closes.
    if (options.headless || !options.replay.empty()) catch_stop_signals();
    set_log_level(options.log_level == "error" ? LogLevel::error : LogLevel::debug);
    std::ofstream log_file;
    bool log_lost = false; // a line did not reach the log file (a full disk, a failing device)
    if (!options.log_file.empty()) {
        log_file.open(options.log_file, std::ios::trunc);
        if (!log_file) {
            std::cerr << "toni: cannot write the log file " << options.log_file << "\n";
            return 2;
        }
        add_log_sink([&log_file, &log_lost](const LogLine& line) {
            log_file << format_log_line(line) << '\n' << std::flush;
            if (!log_file) log_lost = true;
        });
    }
    if (options.seed) seed_random(*options.seed);
    set_worker_threads(options.threads);
    set_small_chunks(options.small_chunks);
    // A replay starts as its recording did: the same seed, the same scene.
    std::optional<InputScript> replay;
    if (!options.replay.empty()) {
        if (!options.input_script.empty()) {
            std::cerr << "toni: --replay plays its own input; --input cannot go with it\n";
            return 2;
        }
        try {
            replay = load_recording(options.replay);
        } catch (const InputScriptError& e) {
            std::cerr << "toni: " << e.what() << "\n";
            return 1;
        }
        if (replay->seed) seed_random(*replay->seed);
        if (!replay->scene.empty()) options.scene = replay->scene;
    }
    const uint64_t seed = random_seed(); // the one the run plays with, for --record
    // Headless runs (a replay is one) are heard by no one; a window run uses the sound device.
    if (options.headless || replay) setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::optional<InputScript> input_script;
    if (!options.input_script.empty()) {
        try {
            input_script = load_input_script(options.input_script);
        } catch (const InputScriptError& e) {
            std::cerr << "toni: " << e.what() << "\n";
            return 1;
        }
    }

    SettingsStore store =
        SettingsStore::open(options.prefs.empty() ? default_settings_path() : options.prefs);
    set_active_settings(&store);
    register_all_types();
    reset_game_state();

    int code = 0;
    try {
        World world;
        install_services(world);
        if (!options.check_page.empty())
            world.system<PageFetchService>()->set_check_page(options.check_page);
        InputSystem& input = *world.system<InputSystem>();
        bind_game_keys(input);
        if (input_script) input.play_script(std::move(*input_script));
        FrameTimes replay_frames;
        if (replay) {
            replay_frames = FrameTimes(replay->frame_times);
            input.play_script(std::move(*replay));
        }
        if (!options.record.empty()) input.start_recording();
        world.load_scene_now(options.scene);
        if (!options.headless && !replay) {
            Autopilot autopilot;
            code = run_window(world, options, options.autopilot ? &autopilot : nullptr);
        } else if (replay) {
            code = run_replay(world, std::move(replay_frames),
                              options.seconds_given ? options.seconds
                                                    : std::numeric_limits<double>::infinity());
        } else if (options.autopilot) {
            // Without a time limit, ten minutes of game time a mission.
            const double seconds = options.missions > 0 && !options.seconds_given
                                       ? 600.0 * options.missions
                                       : options.seconds;
            Autopilot autopilot;
            code = run_headless(world, seconds, &autopilot, options.missions);
        } else {
            code = run_headless(world, options.seconds);
        }
        if (const int signal = stop_signal()) {
            log_debug("stopped by signal " + std::to_string(signal));
            code = stop_signal_exit_code(signal);
        }
        if (!options.record.empty()) {
            if (const std::string error =
                    write_recording(input, options.record, seed, options.scene);
                !error.empty()) {
                std::cerr << "toni: " << error << "\n";
                code = code ? code : 1;
            }
        }
    } catch (const SceneError& e) {
        std::cerr << "toni: " << e.what() << "\n";
        code = 1;
    }
    set_active_settings(nullptr);
    if (log_lost) {
        std::cerr << "toni: the log file " << options.log_file << " could not be written in full\n";
        code = code ? code : 1;
    }
    return code;
}
