/*
 * Runs the built program as a child process to check its exit codes and output, and calls the
 * option parser directly in the test process where only parsing matters. Between them the cases
 * fix the exit codes: 0 for a run that completes, 1 for a scene file that cannot be loaded, 2 for
 * a refused command line. Messages are matched as substrings, so the text around them may change
 * but the quoted wording may not.
 */
#include "app/options.h"
#include "tests/app/program_runs.h"

#include <cstdio>
#include <filesystem>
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
    // A new option is checked only once its name is added to this list.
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

// A store the game cannot use costs it nothing but its memory of the settings: one error
// line, the run goes on, and the folder in the store's place is left as it was.
TEST(AppTest, AStoreThatCannotBeUsedIsNotFatal) {
    const std::string folder = temp_path("store_folder");
    std::filesystem::create_directory(folder);
    const Result r = run_toni("--headless --seconds 1 --prefs " + folder);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("stored settings: " + folder +
                            " could not be used (it is a folder); settings are kept in memory"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(folder);
}

TEST(AppTest, DamagedSceneNamesFileObjectAndFieldAndExitsNonZero) {
    struct Case {
        const char* file;
        const char* message;
    };
    for (Case c : {Case{"broken_field.json",
                        "object 'Main/gate': component 'GameManager': unknown field 'Player'"},
                   Case{"truncated.json", "not valid JSON at line 2"}}) {
        // The in-memory store means there is no settings file to remove after each case.
        const Result r = run_toni(std::string("--headless --prefs :memory: --scene ") +
                                  TONI_APP_FIXTURES + "/" + c.file);
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(AppTest, BadOptionsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The --seconds cases separate two answers: 86400.5 and 1e308 are proper numbers beyond the
    // limit and inf gets the same range message, while nan, hexadecimal and a value with a space
    // before or after it are bad values.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seconds", "-1"}, "bad value '-1' for --seconds"},
        {{"--seconds", "inf"}, "at most 86400"},
        {{"--seconds", "1e308"}, "at most 86400"},
        {{"--seconds", "86400.5"}, "at most 86400"},
        {{"--seconds", "nan"}, "bad value 'nan'"},
        {{"--seconds", "0x10"}, "bad value '0x10'"},
        {{"--seconds", " 5"}, "bad value ' 5'"},
        {{"--seconds=5 "}, "bad value '5 '"},
        {{"--screenshot-at", "inf:shot.png"}, "bad value 'inf:shot.png'"},
        {{"--seed", "x"}, "bad value 'x' for --seed"},
        {{"--seed", "0x10"}, "bad value '0x10' for --seed"},
        {{"--log-level", "loud"}, "bad value 'loud' for --log-level"},
        {{"--autopilot", "--missions", "0"}, "bad value '0' for --missions"},
        {{"--autopilot", "--missions", "100"}, "bad value '100' for --missions"},
        {{"--missions", "3"}, "--missions needs --autopilot"},
    };
    for (const Case& c : cases) {
        // The trace holds the first two arguments at most, so both --autopilot cases read
        // "--autopilot --missions"; the parser's own text, printed on failure, tells them apart.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Options o;
        // parse_options returns its error text, empty when it accepts everything, so a bad option
        // let through fails here as well.
        EXPECT_NE(parse_options(c.args, o).find(c.message), std::string::npos)
            << parse_options(c.args, o);
    }
    // One case goes through the whole program, to tie a parse error to exit code 2.
    EXPECT_EQ(run_toni("--bogus").code, 2);
}

TEST(AppTest, HelpSaysHowDumpEscapes) {
    EXPECT_NE(options_help().find("as \\t, \\n and \\\\"), std::string::npos) << options_help();
}

TEST(AppTest, OptionsAreRead) {
    Options o;
    // Mixes both spellings, a value as the next argument and a value after an equals sign.
    EXPECT_EQ(parse_options({"--headless", "--scene", "14", "--seconds=2.5", "--seed", "42",
                             "--log-level", "error", "--autopilot", "--missions=3"},
                            o),
              "");
    EXPECT_EQ(o.missions, 3);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "14");
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    // With value_or an unset seed reads as 0 and fails the comparison instead of throwing.
    EXPECT_EQ(o.seed.value_or(0), 42u);
    EXPECT_EQ(o.log_level, "error");
}

} // namespace
} // namespace toni
