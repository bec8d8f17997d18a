#include "tests/app/program_runs.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace toni {
namespace {

using testing::read_text;
using testing::run_toni;
using testing::temp_path;

const std::string k_fixtures = TONI_APP_FIXTURES;

// A signal ends a headless run or a replay at its next frame, as a quit would: the log is
// complete, the settings store closed (its write-ahead file folded back in), the exit code the
// one shells expect.
TEST(RunEnd, StopSignalsEndTheRunCleanly) {
    struct Case {
        const char* name;
        std::vector<std::string> run;
        int signal, exit_code;
    };
    const Case cases[] = {
        {"headless, SIGTERM", {"--headless", "--scene", "1", "--seconds", "86400"}, SIGTERM, 143},
        {"headless, SIGINT", {"--headless", "--scene", "1", "--seconds", "86400"}, SIGINT, 130},
        {"replay, SIGTERM", {"--replay", k_fixtures + "/long_recording.json"}, SIGTERM, 143},
        {"replay, SIGINT", {"--replay", k_fixtures + "/long_recording.json"}, SIGINT, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = temp_path("signal.log"), prefs = temp_path("signal.db");
        std::filesystem::remove(log);
        std::filesystem::remove(prefs);
        std::vector<std::string> args = c.run;
        args.insert(args.end(), {"--prefs", prefs, "--log-file", log});
        const int pid = testing::spawn_toni(args);
        // Playing: the city has logged that it is ready.
        for (int i = 0; i < 3000 && read_text(log).find("READY") == std::string::npos; ++i)
            usleep(10'000);
        ASSERT_NE(read_text(log).find("READY"), std::string::npos);
        kill(pid, c.signal);
        EXPECT_EQ(testing::wait_toni(pid, 30.0), c.exit_code);
        const std::string text = read_text(log);
        EXPECT_NE(text.find("DEBUG stopped by signal " + std::to_string(c.signal) + "\n"),
                  std::string::npos)
            << text.substr(text.size() - std::min<size_t>(text.size(), 300));
        EXPECT_TRUE(std::filesystem::exists(prefs));
        EXPECT_FALSE(std::filesystem::exists(prefs + "-wal"));
        EXPECT_EQ(run_toni("prefs dump --prefs " + prefs).code, 0);
    }
}

TEST(RunEnd, ReplaysEndAtTheirSecondsAndEndlessOnesAreRefused) {
    const testing::ToniRun bounded =
        run_toni("--prefs :memory: --seconds 2 --replay " + k_fixtures + "/long_recording.json");
    EXPECT_EQ(bounded.code, 0) << bounded.output;
    const testing::ToniRun endless =
        run_toni("--prefs :memory: --replay " + k_fixtures + "/endless_recording.json");
    EXPECT_EQ(endless.code, 1);
    EXPECT_NE(endless.output.find("endless_recording.json: frame_times: more than 5184000 frames"),
              std::string::npos)
        << endless.output;
}

// The guard scene's player is not one the autopilot drives: it says so and ends, every seed.
TEST(RunEnd, AutopilotRefusesAPlayerItCannotDrive) {
    for (const char* seed : {"1", "2", "3"}) {
        const testing::ToniRun r = run_toni(
            std::string("--headless --autopilot --scene 2 --seconds 60 --prefs :memory: --seed ") +
            seed);
        EXPECT_EQ(r.code, 2) << seed;
        EXPECT_NE(r.output.find("the autopilot cannot play scene '2': its player 'Aladdine'"),
                  std::string::npos)
            << r.output;
    }
}

TEST(RunEnd, ALogFileThatCannotBeWrittenIsAnError) {
    const testing::ToniRun r =
        run_toni("--headless --scene 1 --seconds 1 --prefs :memory: --log-file /dev/full");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("the log file /dev/full could not be written"), std::string::npos)
        << r.output;
}

} // namespace
} // namespace toni
