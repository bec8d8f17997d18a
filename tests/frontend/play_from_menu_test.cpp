/*
 * Follows the way from the main menu into the first mission twice with one input script. The first
 * test plays it inside the process and stops between the script's taps to look at panels, settings
 * and the finished mission. The second runs the real program headless and judges it from outside,
 * by its exit code, log file and settings database. The helpers in between start the program and
 * pick the message texts out of its log.
 */
#include "game/missions/LevelManager.h"
#include "game/state/GameManager.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/prefs/settings_store.h"
#include "platform/ui/arabic_text.h"
#include "tests/frontend/menu_world.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace toni {
namespace {

// From the main menu, as the program starts: Language at 0.5 s, English at 1 s, Play at 1.5 s.
// The play scene, the city, loads 0.1 s after Play, and its level manager builds mission 1 in
// its start hook.
const std::string k_script = std::string(TONI_FRONTEND_FIXTURES) + "/menu_english_play.json";

class PlayFromMenuTest : public testing::MenuWorld {
protected:
    // Takes a point on the world's clock, not a duration, and runs no frame if that time has
    // already passed.
    void run_until(double t) {
        while (world.now_ticks() < seconds_to_ticks(t)) step();
    }
};

TEST_F(PlayFromMenuTest, EnglishAndPlayOpenMissionOneOfTheCityInEnglish) {
    world.system<InputSystem>()->play_script(load_input_script(k_script));
    world.load_scene_now("MainMenu");

    // The stops lie between the scripted taps: 0.75 s is after Language but before English, 1.25 s
    // after English but before Play. At 1.55 s Play has been pressed but the load due at 1.6 s has
    // not happened, so the menu's loading panel can still be seen.
    run_until(0.75);
    EXPECT_TRUE(object("Canvas/lang_panel").active_self());
    EXPECT_FALSE(store.has_key("Language"));
    run_until(1.25);
    EXPECT_FALSE(object("Canvas/lang_panel").active_self());
    EXPECT_EQ(store.get_string("Language", ""), "EN");
    run_until(1.55);
    EXPECT_TRUE(object("Canvas/loadingPanel").active_self());
    EXPECT_FALSE(object("Canvas/Menu").active_self());

    // The city, and its title panel a second after the mission's build.
    run_until(1.5 + 0.1 + 1.0 + 0.1);
    EXPECT_TRUE(world.system<InputSystem>()->script_finished());
    // Stops the test here if the city is not loaded, because the lines below follow pointers into
    // its objects.
    ASSERT_EQ(world.scene_build_index(), 1);
    const LevelManager& m = *object("Main").child(0)->get_component<LevelManager>();
    EXPECT_EQ(m.Language_Code, "EN");
    EXPECT_EQ(GameManager::general_mission_number, 1);
    EXPECT_EQ(store.get_int("mission_number", 0), 1);
    // Must hold before element 0 is read for the expected text.
    ASSERT_EQ(m.list_inventory_names_on_scene.size(), 1u) << "mission 1 wants one item";
    SceneObject& level = *m.level_panel;
    EXPECT_TRUE(level.active_self());
    EXPECT_EQ(level.child(0)->get_component<Text>()->text(), "Mission 1");
    // The separator follows the item even when it is the last, so a list of one still ends in " ,
    // ".
    EXPECT_EQ(level.child(1)->get_component<Text>()->text(),
              "Find " + m.list_inventory_names_on_scene[0] + " , ");
    // The Arabic label is left alone in English.
    EXPECT_EQ(level.child(2)->get_component<ArabicText>()->source_text(), "");
    EXPECT_EQ(level.child(2)->get_component<Text>()->text(), "");
    EXPECT_EQ(store.get_string("Language", ""), "EN");
}

// ---- the program, with the same script

struct ProgramRun {
    // The program's exit status, or -1 if it did not exit normally, for instance when a signal
    // ended it.
    int code;
    std::string output;
};

ProgramRun run_toni(const std::string& args) {
    // The command goes through a shell, which splits the arguments at spaces, so paths in them
    // must not contain any. The redirection puts error output into the same pipe, for use in
    // failure messages.
    FILE* pipe = popen((std::string(TONI_BIN) + " " + args + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // Called after the output has been read to its end, so the program cannot block on a full pipe
    // while it is being waited for.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The texts of a log file's lines ("<time> <LEVEL> <text>").
std::vector<std::string> log_file_texts(const std::string& path) {
    std::vector<std::string> texts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t level = line.find(' ');
        // For "1.50 INFO READY" the spaces are at 4 and 9, and the text is "READY". The test for
        // npos matters, since adding 1 to it would wrap to 0 and search from the start. Lines with
        // fewer than two spaces are skipped.
        const size_t text = level == std::string::npos ? level : line.find(' ', level + 1);
        if (text != std::string::npos) texts.push_back(line.substr(text + 1));
    }
    return texts;
}

TEST(PlayFromMenuProgram, TheHeadlessRunFromTheMenuStoresEnglishAndBuildsMissionOne) {
    // The process id keeps the log and database of runs at the same time apart.
    const std::string base = ::testing::TempDir() + "menu_play_" + std::to_string(getpid());
    const std::string log = base + ".log", prefs = base + ".db";
    const ProgramRun result = run_toni("--headless --scene MainMenu --seed 7 --input " + k_script +
                                       " --seconds 4 --log-file " + log + " --prefs " + prefs);
    ASSERT_EQ(result.code, 0) << result.output;

    // One mission built, after its item was spawned, and nothing refused on the way.
    const std::vector<std::string> texts = log_file_texts(log);
    const auto ready = std::find(texts.begin(), texts.end(), "READY");
    ASSERT_NE(ready, texts.end()) << result.output;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "READY"), 1);
    // The search stops at READY, so an item spawned after it does not count; reaching that end
    // means none was found.
    EXPECT_NE(std::find_if(texts.begin(), ready,
                           [](const std::string& t) {
                               return t.starts_with("instantiate  inventory name = ");
                           }),
              ready);
    std::ifstream log_file(log);
    const std::string whole((std::istreambuf_iterator<char>(log_file)), {});
    // With the spaces, this matches the level column rather than a word that merely contains the
    // letters.
    EXPECT_EQ(whole.find(" ERROR "), std::string::npos) << whole;

    // Opened after the program has exited, so this reads what it really left on disk.
    SettingsStore store = SettingsStore::open(prefs);
    EXPECT_EQ(store.get_string("Language", ""), "EN");
    EXPECT_EQ(store.get_int("mission_number", 0), 1);
    std::remove(log.c_str());
    // SQLite can leave a write-ahead log and a shared-memory file beside the database; removing
    // one that is not there does no harm.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
}

} // namespace
} // namespace toni
