#include "tests/app/program_runs.h"

#include "platform/input/input_script.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace toni {
namespace {

using testing::read_text;
using testing::record_and_replay;
using testing::run_toni;
using testing::temp_path;

// The city, driven by a script on the frame clock: walking with keys after the mission title,
// the pause menu (the sound and music switched off, which the settings keep), a punch by tap
// and by its key, and a finger on the joystick. No --seed: the run draws one from the clock.
TEST(RecordReplay, TheReplayWritesTheSameLogAndStoresTheSameSettings) {
    const testing::RecordedRun r =
        record_and_replay(std::string("--scene 1 --seconds 16 --input ") + TONI_APP_FIXTURES +
                              "/city_walk_pause_punch.json",
                          "city");
    ASSERT_EQ(r.recorded.code, 0) << r.recorded.output;
    ASSERT_EQ(r.replayed.code, 0) << r.replayed.output;
    EXPECT_NE(r.recorded_log.find("DEBUG Sound off"), std::string::npos) << r.recorded_log;
    EXPECT_NE(r.recorded_prefs.find("sound_config\tint\t1"), std::string::npos) << r.recorded_prefs;
    EXPECT_EQ(r.replayed_log, r.recorded_log);
    EXPECT_EQ(r.replayed_prefs, r.recorded_prefs);

    // The seed is the one the run drew, and it matters: another one gives another city.
    const InputScript script = parse_input_script(r.recording, "recording");
    ASSERT_TRUE(script.seed.has_value());
    std::string reseeded = r.recording;
    const std::string seed_field = "\"seed\": " + std::to_string(*script.seed);
    reseeded.replace(reseeded.find(seed_field), seed_field.size(),
                     "\"seed\": " + std::to_string(*script.seed + 1));
    const std::string other = temp_path("reseeded.json"), log = temp_path("reseeded.log");
    std::ofstream(other) << reseeded;
    ASSERT_EQ(run_toni("--headless --prefs :memory: --replay " + other + " --log-file " + log).code,
              0);
    EXPECT_NE(read_text(log), r.recorded_log);
}

TEST(RecordReplay, BadReplaysAreRefused) {
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const std::string script = temp_path("not_a_recording.json");
    std::ofstream(script) << R"({"events": [{"time": 1, "hold": "w"}]})";
    for (const Case& c : {
             Case{"--replay " + script, 1, "not a recording"},
             Case{"--replay " + temp_path("missing.json"), 1, "cannot be read"},
             Case{"--replay " + script + " --input " + script, 2, "--input cannot go with it"},
         }) {
        const testing::ToniRun run = run_toni("--headless --prefs :memory: " + c.args);
        EXPECT_EQ(run.code, c.code) << c.args;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace toni
