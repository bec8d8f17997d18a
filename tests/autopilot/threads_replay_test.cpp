#include "tests/app/program_runs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace toni {
namespace {

using testing::read_text;
using testing::run_toni;
using testing::temp_path;

// The walkers' paths, their motors' probes, the soldiers' sight, the animators and the physics are
// worked out over the worker threads: however many there are, the same recording plays the same
// game, to the byte, in the log and in the stored settings. 0 leaves the count to the program:
// one thread per core. The replays split even small jobs, in small chunks, so that the crowds of
// eight missions take every bulk job's shared path.
TEST(ThreadsReplay, OneRecordingPlaysTheSameGameOnAnyNumberOfThreads) {
    const std::string recording = temp_path("threads_recording.json");
    const testing::ToniRun recorded =
        run_toni("--headless --autopilot --scene 1 --missions 8 --seed 11 --prefs :memory: "
                 "--log-level error --record " +
                 recording);
    ASSERT_EQ(recorded.code, 0) << recorded.output;

    std::string first_log, first_prefs;
    for (const int threads : {1, 2, 4, 8, 0}) {
        const std::string name = "threads_" + std::to_string(threads);
        const std::string prefs = temp_path(name + ".db"), log = temp_path(name + ".log");
        for (const std::string& p : {prefs, prefs + "-wal", prefs + "-shm"}) std::remove(p.c_str());
        const testing::ToniRun replayed =
            run_toni("--headless --replay " + recording +
                     (threads > 0 ? " --threads " + std::to_string(threads) : std::string()) +
                     " --small-chunks --prefs " + prefs + " --log-file " + log);
        ASSERT_EQ(replayed.code, 0) << threads << " threads: " << replayed.output;
        const std::string log_text = read_text(log);
        const std::string prefs_text = run_toni("prefs dump --prefs " + prefs).output;
        EXPECT_NE(log_text.find("DEBUG mission completed"), std::string::npos) << log_text;
        EXPECT_NE(prefs_text.find("Money\tint\t"), std::string::npos) << prefs_text;
        if (threads == 1) {
            first_log = log_text;
            first_prefs = prefs_text;
            continue;
        }
        EXPECT_EQ(log_text, first_log) << threads << " threads";
        EXPECT_EQ(prefs_text, first_prefs) << threads << " threads";
    }
}

} // namespace
} // namespace toni
