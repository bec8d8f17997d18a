#include "game/state/GameManager.h"
#include "platform/core/random.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/prefs/settings_store.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;

// The city with seed 25 puts mission 1's only item, "my Shopping bags", on spawn point 6: the
// road 30 m east of the crossing 40 m south of the base. The script walks the player there from
// the respawn point 10 m south of the base with the on-screen joystick, waits for the item to
// go, walks back and into the base. Entries sit half a frame (at 60 fps) off the frame times, so
// each hold lasts a whole number of frames: at 8 m/s and 150 degrees/s a frame walks 2/15 m or
// turns 2.5 degrees.
//
//   8.51 s  turn right 180 degrees (72 frames), to face south
//   9.71 s  walk 30 m (225 frames) to the crossing
//  13.46 s  turn left 90 degrees (36 frames), to face east
//  14.06 s  walk 29.47 m (221 frames) onto the item (touching from 29.3 m)
//  17.74 s  stand 1 s while the item goes (0.7 s after the pickup)
//  18.74 s  turn 180 degrees, walk back 29.47 m, turn right 90 degrees to face north
//  24.23 s  walk 38 m (285 frames) north: into the base at 36.6 m
//  28.98 s  let go
constexpr uint64_t k_seed = 25;
constexpr int k_item_point = 6;
const char* const k_item = "my Shopping bags";
const std::string k_script = std::string(TONI_MISSION_FIXTURES) + "/city_seed_25_walk.json";
constexpr double k_seconds = 32.0; // past the completion at about 28.8 s and the next build

class CityWalkTest : public testing::MissionWorld {};

TEST_F(CityWalkTest, TheScriptWalksToTheItemAndBackIntoTheBaseAndMissionTwoIsBuilt) {
    seed_random(k_seed);
    world.system<InputSystem>()->play_script(load_input_script(k_script));
    start_scene("1");
    const LevelManager& m = manager();
    ASSERT_EQ(m.list_inventory_names_on_scene, std::vector<std::string>{k_item})
        << "the script is planned for this seed's spawn";
    ASSERT_EQ(world.find(k_item)->position(),
              m.inventory_points_trans[k_item_point]->position() + Vec3(0, 0.6f, 0));
    SceneObject& player = *m.Player;
    EXPECT_EQ(player.position(), m.Respawn_point->position());

    double picked_at = -1, completed_at = -1;
    Vec3 picked_where{0.0f};
    while (world.time_seconds() < k_seconds) {
        step();
        if (picked_at < 0 && logged("player got inventory")) {
            picked_at = world.time_seconds();
            picked_where = player.position();
        }
        if (completed_at < 0 && logged("mission completed")) completed_at = world.time_seconds();
    }
    EXPECT_TRUE(world.system<InputSystem>()->script_finished());

    // Picked up by walking into it, then brought back.
    ASSERT_GT(picked_at, 0);
    const Vec3 item_at = m.inventory_points_trans[k_item_point]->position();
    EXPECT_LT(glm::distance(Vec2(picked_where.x, picked_where.z), Vec2(item_at.x, item_at.z)),
              0.75f); // touching: capsule radius 0.4 and the box's half width 0.3

    ASSERT_GT(completed_at, picked_at);
    EXPECT_NEAR(completed_at, 28.8, 0.1);

    EXPECT_EQ(GM::Player_Money, 100);
    EXPECT_EQ(store.get_int("Money", -1), 100);
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), "100");
    EXPECT_EQ(GM::general_mission_number, 2);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 2");
    // Sent back to the respawn point, where the rest of the last hold walked it north a little.
    EXPECT_NEAR(player.position().x, m.Respawn_point->position().x, 0.3f);
    EXPECT_GT(player.position().z, m.Respawn_point->position().z);
    EXPECT_LT(player.position().z, -5.0f);
}

// ---- the program, with the same script

// The texts of a log file's lines.
std::vector<std::string> log_file_texts(const std::string& path) {
    std::vector<std::string> texts;
    for (auto& [level, text] : testing::log_file_lines(path)) texts.push_back(text);
    return texts;
}

TEST(CityWalkProgram, TheHeadlessRunWithTheScriptCompletesMissionOne) {
    const std::string base = ::testing::TempDir() + "city_walk_" + std::to_string(getpid());
    const std::string log = base + ".log", prefs = base + ".db";
    const auto result = testing::run_program(
        "--headless --scene 1 --seed " + std::to_string(k_seed) + " --input " + k_script +
        " --seconds " + std::to_string(k_seconds) + " --log-file " + log + " --prefs " + prefs);
    ASSERT_EQ(result.code, 0) << result.output;

    // In this order: the first build, the pickup, the completion, the second build.
    const std::vector<std::string> texts = log_file_texts(log);
    const std::vector<std::string> wanted = {
        "instantiate  inventory name = " + std::string(k_item) + " at point index " +
            std::to_string(k_item_point),
        "READY",
        "player got inventory",
        "OnCollisionEnter",
        "mission completed",
        "READY"};
    size_t at = 0;
    std::string last_item;
    for (const std::string& t : texts) {
        if (at < wanted.size() && t == wanted[at]) ++at;
        if (t.rfind("instantiate  inventory name = ", 0) == 0) last_item = t;
    }
    EXPECT_EQ(at, wanted.size()) << "missing: " << (at < wanted.size() ? wanted[at] : "");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "mission completed"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Display Log"), 0);

    SettingsStore store = SettingsStore::open(prefs);
    EXPECT_EQ(store.get_int("Money", -1), 100);
    // Mission 2's item is the one listed in the store.
    const std::string prefix = "instantiate  inventory name = ";
    const std::string item =
        last_item.substr(prefix.size(), last_item.find(" at point") - prefix.size());
    EXPECT_EQ(store.get_string("list_inventory_names_on_scene", ""), item + "_");
    std::remove(log.c_str());
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
}

} // namespace
} // namespace toni

namespace toni {
namespace {

// No input at all: with this seed a patrol finds the idle player at the respawn point, drains
// it below 0, and the death and retry run their course.
TEST(CityIdleProgram, SoldiersFindTheIdlePlayerAndTheDeathAndRetryRun) {
    const std::string base = ::testing::TempDir() + "city_idle_" + std::to_string(getpid());
    const std::string log = base + ".log", prefs = base + ".db";
    const auto result = testing::run_program(
        "--headless --scene 1 --seed 3 --seconds 30 --log-file " + log + " --prefs " + prefs);
    ASSERT_EQ(result.code, 0) << result.output;
    const std::vector<std::string> texts = log_file_texts(log);
    const std::vector<std::string> wanted = {"READY",
                                             "Start Chasing",
                                             "Player Dead ||current clip:",
                                             "Die animation play",
                                             "Die animation stop",
                                             "Reset_Level",
                                             "READY"};
    size_t at = 0;
    for (const std::string& t : texts)
        if (at < wanted.size() && t.rfind(wanted[at], 0) == 0) ++at;
    EXPECT_EQ(at, wanted.size()) << "stopped before \"" << (at < wanted.size() ? wanted[at] : "")
                                 << "\"";
    std::remove(log.c_str());
    std::remove(prefs.c_str());
}

} // namespace
} // namespace toni
