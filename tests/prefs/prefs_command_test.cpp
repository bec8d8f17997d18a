#include "app/prefs_command.h"
#include "platform/prefs/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace toni {
namespace {

namespace fs = std::filesystem;

// One session at the command line, run in order against one file.
TEST(PrefsCommand, SessionAgainstOneFile) {
    std::string pattern = (fs::temp_directory_path() / "toni-prefs-command-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = (fs::path(pattern) / "settings.db").string();

    struct Step {
        std::vector<std::string> args;
        int exit_code;
        const char* out;
    };
    const Step steps[] = {
        {{"set", "Money", "int", "250"}, 0, ""},
        {{"set", "Health", "float", "62.5"}, 0, ""},
        {{"set", "Language", "string", "EN"}, 0, ""},
        {{"set", "blank", "string", ""}, 0, ""},
        {{"get", "Money"}, 0, "250\n"},
        {{"get", "Health"}, 0, "62.5\n"},
        {{"get", "blank"}, 0, "\n"},
        {{"get", "money"}, 1, ""},
        {{"dump"},
         0,
         "Health\tfloat\t62.5\nLanguage\tstring\tEN\nMoney\tint\t250\nblank\tstring\t\n"},
        {{"set", "bad", "int", "12x"}, 2, ""},
        {{"set", "bad", "int", "3000000000"}, 2, ""},
        {{"set", "bad", "int", ""}, 2, ""},
        {{"set", "bad", "float", "1e60"}, 2, ""},
        {{"set", "bad", "float", "nan"}, 2, ""},
        {{"set", "bad", "bool", "1"}, 2, ""},
        {{"set", "bad", "int"}, 2, ""},
        {{"get", "bad"}, 1, ""},
        {{"delete", "Money"}, 0, ""},
        {{"delete", "Money"}, 0, ""},
        {{"get", "Money"}, 1, ""},
        {{"list"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Step& step : steps) {
        std::string line;
        for (const auto& word : step.args) line += word + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> args = step.args;
        args.insert(args.end(), {"--prefs", path});
        std::ostringstream out, err;
        EXPECT_EQ(run_prefs_command(args, out, err), step.exit_code);
        EXPECT_EQ(out.str(), step.out);
        EXPECT_EQ(err.str().empty(), step.exit_code == 0) << err.str();
    }
    std::ostringstream out, err;
    EXPECT_EQ(run_prefs_command({"dump", "--prefs"}, out, err), 2);
    fs::remove_all(pattern);
}

} // namespace
} // namespace toni
