/*
 * Plays missions back to back with an autopilot and measures the wall time of each world step.
 * Settings, log level, types and random seed are set before the world is built. The loop then lets
 * the pilot act, steps the world by 1/60 s and watches the pilot's count of completed missions;
 * when it changes, one JSON line is printed and the timing totals start again. A mission that
 * overruns its game-time budget ends the run with code 1, after its state goes to stderr.
 */
#include "bench/soak.h"

#include "app/autopilot.h"
#include "app/register_types.h"
#include "game/missions/LevelManager.h"
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/settings_store.h"
#include "platform/runtime/services.h"

#include <chrono>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace toni::bench {
namespace {

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

long rss_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // The second field of statm counts resident pages: with 4096-byte pages, 1000 of them give
    // 4000 kB. If the file can't be read, the result is 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Where a mission that ran out of time stands: the player, the items taken, and every wanted
// item still lying about, so that a failed run says where to look.
void describe_stall(World& world, std::FILE* err) {
    const SceneObject* main = world.find("Main");
    // The level manager is looked for on Main's first child; without it or a player nothing is
    // printed, but the run still fails.
    const SceneObject* gate = main && main->child_count() > 0 ? main->child(0) : nullptr;
    const LevelManager* manager = gate ? gate->get_component<LevelManager>() : nullptr;
    if (!manager || !manager->Player) return;
    const Vec3 p = manager->Player->position();
    std::fprintf(err, "soak: player at (%.2f, %.2f, %.2f), %d of %d items taken\n", p.x, p.y, p.z,
                 GameManager::inventory_collected_in_current_mission,
                 GameManager::inventory_wanted_in_this_mission);
    // Listed names that the world no longer finds are skipped.
    for (const std::string& name : manager->list_inventory_names_on_scene)
        if (const SceneObject* item = world.find(name)) {
            const Vec3 q = item->position();
            std::fprintf(err, "soak: '%s' lies at (%.2f, %.2f, %.2f)\n", name.c_str(), q.x, q.y,
                         q.z);
        }
}

} // namespace

int run_soak(const SoakOptions& options, std::FILE* out) {
    using Clock = std::chrono::steady_clock;
    set_log_level(LogLevel::error);
    SettingsStore store = SettingsStore::open(":memory:");
    set_active_settings(&store);
    register_all_types();
    seed_random(options.seed);

    int code = 0;
    {
        // The inner block destroys the pilot and the world while the store is still the active
        // one.
        World world;
        install_services(world);
        world.load_scene_now("1");
        Autopilot pilot([](const AutopilotEvent&) {});
        constexpr double k_frame = 1.0 / 60.0;

        int reported = 0;
        double mission_start = 0.0, frame_ms = 0.0, worst_ms = 0.0;
        long frames = 0;
        while (reported < options.missions) {
            // Measured in game time, so a slow machine doesn't fail a mission: 900 s is about
            // 54,000 steps.
            if (world.time_seconds() - mission_start > options.seconds_per_mission) {
                std::fprintf(stderr, "soak: mission %d not completed in %.0f s of game time\n",
                             reported + 1, options.seconds_per_mission);
                describe_stall(world, stderr);
                code = 1;
                break;
            }
            pilot.before_frame(world);
            // Only the step is timed; the pilot's own work stays outside the figures.
            const auto begin = Clock::now();
            world.step(k_frame);
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            frame_ms += ms;
            worst_ms = ms > worst_ms ? ms : worst_ms;
            ++frames;
            // Past this line at least one frame has been counted, so the average below never
            // divides by zero.
            if (pilot.missions_completed() == reported) continue;
            reported = pilot.missions_completed();
            size_t objects = 0, civilians = 0;
            // Templates count neither as objects nor as civilians, and the name must match this
            // exact spelling.
            for (const SceneObject* o : world.all_objects())
                if (!o->is_template()) {
                    ++objects;
                    if (o->name() == "Civillian") ++civilians;
                }
            std::fprintf(out,
                         "{\"mission\": %d, \"game_time\": %.3f, \"mission_seconds\": %.3f, "
                         "\"frames\": %ld, \"ms_per_frame\": %.4f, \"worst_frame_ms\": %.3f, "
                         "\"peak_rss_kb\": %ld, \"rss_kb\": %ld, \"objects\": %zu, "
                         "\"civilians\": %zu, \"deaths\": %d}\n",
                         pilot.last_completed_mission(), world.time_seconds(),
                         world.time_seconds() - mission_start, frames, frame_ms / frames, worst_ms,
                         peak_rss_kb(), rss_kb(), objects, civilians, pilot.deaths());
            // Flushed per mission, so finished results survive a later crash.
            std::fflush(out);
            mission_start = world.time_seconds();
            frame_ms = worst_ms = 0.0;
            frames = 0;
        }
    }
    // The store is a local, so the global pointer to it must be cleared before returning.
    set_active_settings(nullptr);
    return code;
}

} // namespace toni::bench
