#include "app/autopilot.h"
#include "game/missions/LevelManager.h"
#include "game/register_game_types.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/core/random.h"
#include "platform/runtime/services.h"
#include "tests/app/program_runs.h"
#include "tests/support/allocation_count.h"
#include "tests/support/test_world.h"

#include <string>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;
using Kind = AutopilotEvent::Kind;

// The city with the runtime's services and the game's global state at its program-start values.
class AutopilotCity : public testing::TestWorld, public ::testing::WithParamInterface<uint64_t> {
protected:
    AutopilotCity() {
        install_services(world);
        register_game_types();
        reset_game_state();
    }

    // Plays the city until mission `missions` is completed or `limit` seconds of game time pass.
    void play(uint64_t seed, int missions, double limit) {
        seed_random(seed);
        world.load_scene_now("1");
        Autopilot pilot([this](const AutopilotEvent& e) { events.push_back(e); });
        while (world.time_seconds() < limit && pilot.last_completed_mission() < missions) {
            pilot.before_frame(world);
            step();
        }
    }

    std::vector<AutopilotEvent> of(Kind kind) const {
        std::vector<AutopilotEvent> out;
        for (const AutopilotEvent& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    std::vector<AutopilotEvent> events;
};

// Killed in the middle of mission 1 (the way a soldier's last punch does), the autopilot reports
// the death, waits out the reset and plays the retried mission to its end.
TEST_F(AutopilotCity, ReportsADeathAndPlaysTheRetry) {
    seed_random(7);
    world.load_scene_now("1");
    Autopilot pilot([this](const AutopilotEvent& e) { events.push_back(e); });
    while (!GM::GAME_STARTED || world.time_seconds() < 12.0) {
        pilot.before_frame(world);
        step();
    }
    LevelManager* manager = nullptr;
    for (SceneObject* root : world.roots())
        if (!manager) manager = root->get_component_in_children<LevelManager>();
    ASSERT_TRUE(manager);
    manager->Player_Death();
    while (world.time_seconds() < 200.0 && pilot.last_completed_mission() < 1) {
        pilot.before_frame(world);
        step();
    }
    const auto died = of(Kind::died), completed = of(Kind::mission_completed);
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].mission, 1);
    EXPECT_EQ(pilot.deaths(), 1);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].mission, 1);
    EXPECT_GT(completed[0].time, died[0].time);
}

TEST_P(AutopilotCity, CompletesMissionsOneAndTwo) {
    play(GetParam(), 2, 400.0);
    const auto built = of(Kind::mission_built), completed = of(Kind::mission_completed);
    ASSERT_EQ(completed.size(), 2u) << "at " << world.time_seconds() << " s";
    // Each completion pays 100, and comes after the mission's title and its item.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(completed[k].mission, k + 1);
        EXPECT_EQ(completed[k].count, 100 * (k + 1));
    }
    ASSERT_GE(built.size(), 2u);
    EXPECT_EQ(built.front().mission, 1);
    EXPECT_EQ(built.front().count, 1); // missions 1 to 10 want one item
    EXPECT_LT(built.front().time, completed[0].time);
    size_t collected = 0;
    for (const AutopilotEvent& e : of(Kind::item_collected)) {
        EXPECT_NE(e.text, "?");
        if (e.time < completed[1].time) ++collected;
    }
    EXPECT_GE(collected, 2u);
    EXPECT_EQ(GM::Player_Money, 200);
    EXPECT_EQ(store.get_int("Money", -1), 200);
    EXPECT_EQ(GM::general_mission_number, 3);
}

// Steady play reads kept references and replans into a kept path with the mesh's kept search
// buffers: besides the first search, which sizes those, only a frame that reports an event (its
// line) allocates.
TEST_P(AutopilotCity, SteadyPlayAllocatesNothing) {
    seed_random(GetParam());
    world.load_scene_now("1");
    int events = 0;
    Autopilot pilot([&events](const AutopilotEvent&) { ++events; });
    while (!GM::GAME_STARTED) {
        pilot.before_frame(world);
        step();
    }
    int allocating = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const int events_before = events;
        const long n = testing::allocations_during([&] { pilot.before_frame(world); });
        if (events == events_before) allocating += n > 0;
        step();
    }
    EXPECT_LE(allocating, 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutopilotCity, ::testing::Values(7u, 11u));

TEST(AutopilotEvents, EachKindIsOneLineWithTheGameTime) {
    struct Case {
        AutopilotEvent event;
        const char* line;
    };
    for (const Case& c : {
             Case{{Kind::mission_built, 12.34, 1, 3, ""}, "  12.340 mission 1 built: 3 items"},
             Case{{Kind::mission_built, 2.0, 4, 1, ""}, "   2.000 mission 4 built: 1 item"},
             Case{{Kind::item_collected, 40.02, 1, 1, "Saw to cut some meat"},
                  "  40.020 item collected: Saw to cut some meat"},
             Case{{Kind::mission_completed, 95.5, 1, 1500, ""},
                  "  95.500 mission 1 completed: money 1500"},
             Case{{Kind::died, 120.0, 2, 1, ""}, " 120.000 died; retry"},
         })
        EXPECT_EQ(format_autopilot_event(c.event), c.line);
}

// ---- the program

using testing::run_toni;

TEST(AutopilotProgram, StartsFromTheMainMenuAndStopsAfterTheAskedMission) {
    const testing::ToniRun r =
        run_toni("--headless --autopilot --missions 1 --seed 7 --log-level error "
                 "--prefs :memory:");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("mission 1 built: 1 item"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("item collected: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("mission 1 completed: money 100"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("mission 2 completed"), std::string::npos) << r.output;
}

TEST(AutopilotProgram, TimeRunningOutFirstIsAFailure) {
    const testing::ToniRun r =
        run_toni("--headless --autopilot --scene 1 --missions 1 --seconds 5 --seed 7 "
                 "--log-level error --prefs :memory:");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("mission 1 not completed"), std::string::npos) << r.output;
}

// The autopilot's inputs are recorded like a player's: played back without it, they make the
// same game.
TEST(AutopilotProgram, ARecordedRunReplaysToTheSameLogAndSettings) {
    const testing::RecordedRun r =
        testing::record_and_replay("--autopilot --scene 1 --missions 1 --seed 7", "autopilot");
    ASSERT_EQ(r.recorded.code, 0) << r.recorded.output;
    ASSERT_EQ(r.replayed.code, 0) << r.replayed.output;
    EXPECT_NE(r.recorded_log.find("DEBUG mission completed"), std::string::npos);
    EXPECT_NE(r.recorded_prefs.find("Money\tint\t100"), std::string::npos) << r.recorded_prefs;
    EXPECT_EQ(r.replayed_log, r.recorded_log);
    EXPECT_EQ(r.replayed_prefs, r.recorded_prefs);
}

} // namespace
} // namespace toni
