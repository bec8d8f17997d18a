#include "app/options.h"
#include "tests/app/program_runs.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace toni {
namespace {

using testing::run_toni;
using testing::temp_path;
using Result = testing::ToniRun;

TEST(AppTest, HelpListsEveryOption) {
    const Result r = run_toni("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* option :
         {"--headless", "--scene", "--seconds", "--seed", "--prefs", "--log-file", "--log-level"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(AppTest, HeadlessRunEndsAfterItsGameTimeAndExitsZero) {
    const std::string prefs = temp_path("settings.db");
    const Result r = run_toni("--headless --scene MainMenu --seconds 3 --seed 1 --prefs " + prefs);
    EXPECT_EQ(r.code, 0) << r.output;
    std::remove(prefs.c_str());
}

TEST(AppTest, DamagedSceneNamesFileObjectAndFieldAndExitsNonZero) {
    struct Case {
        const char* file;
        const char* message;
    };
    for (Case c : {Case{"broken_field.json",
                        "object 'Main/gate': component 'GameManager': unknown field 'Player'"},
                   Case{"truncated.json", "not valid JSON at line 2"}}) {
        const Result r = run_toni(std::string("--headless --prefs :memory: --scene ") +
                                  TONI_APP_FIXTURES + "/" + c.file);
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(AppTest, BadOptionsAreRefused) {
    for (const char* args :
         {"--bogus", "--seconds", "--seconds -1", "--seed x", "--log-level loud"}) {
        Options o;
        EXPECT_FALSE(parse_options(
                         [&] {
                             std::vector<std::string> v;
                             std::istringstream in(args);
                             for (std::string w; in >> w;) v.push_back(w);
                             return v;
                         }(),
                         o)
                         .empty())
            << args;
    }
    EXPECT_EQ(run_toni("--bogus").code, 2);
}

TEST(AppTest, OptionsAreRead) {
    Options o;
    EXPECT_EQ(parse_options({"--headless", "--scene", "14", "--seconds=2.5", "--seed", "42",
                             "--log-level", "error"},
                            o),
              "");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "14");
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.seed.value_or(0), 42u);
    EXPECT_EQ(o.log_level, "error");
}

} // namespace
} // namespace toni
