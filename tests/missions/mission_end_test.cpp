/*
 * Checks both ways a mission ends: the player enters the base, or dies. The base compares the
 * collected and wanted counts, then either shows a message or pays, moves the player back and
 * loads the next mission; a death runs a timed sequence and retries the same mission. Tests set
 * the store first, call play() to get through the intro, then move the player or arm a Killer and
 * read the game's static state, labels, log and store. They run in both mission scenes, and many
 * also take a table of rows.
 */
#include "game/inventory/inventory_bag.h"
#include "game/missions/LevelManager.h"
#include "game/player/toni_animation.h"
#include "game/state/GameManager.h"
#include "platform/animation/animator.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;

const std::string k_not_completed_en =
    "mission not completed you need to find the item please check the point on the map";
const std::string k_not_completed_ar = "المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة";

// Calls the level manager's Player_Death every physics step while armed, as a soldier does
// while the player stays in its reach with health below 0.
struct Killer : Behaviour {
    // Has to be set before `armed`, since the physics step calls through it without a check.
    LevelManager* manager = nullptr;
    bool armed = false;
    int calls = 0;
    double first_call_time = -1; // game time of the first call
    uint64_t first_call_frame = 0;
    void fixed_update() override {
        if (!armed) return;
        // Time and frame are recorded before the call, so the durations measured from them include
        // whatever Player_Death does at once.
        if (calls++ == 0) {
            first_call_time = world().time_seconds();
            first_call_frame = world().frame_count();
        }
        manager->Player_Death();
    }
};

struct SceneCase {
    // The scene number as text, the form start_scene takes; the other field only labels the tests.
    const char* index;
    const char* name;
};
const SceneCase k_scenes[] = {{"1", "City"}, {"14", "Mission2"}};
// Every table row has a name; test output shows it.
template <class T>
requires requires(const T& t) {
    t.name;
}
// GoogleTest finds this overload through the row's namespace when it prints a parameter. The
// constraint limits it to types with a `name` member, leaving other types to the default printing.
void PrintTo(const T& row, std::ostream* os) {
    *os << row.name;
}

// A mission scene in play (its intro over), with the player standing at the respawn point.
class MissionEndWorld : public testing::MissionWorld {
protected:
    explicit MissionEndWorld(const SceneCase& scene) : scene_(scene) {}

    // Values in the store have to be set before this call, because the level reads them as it
    // starts. A null language leaves the store as it is.
    void play(const char* language = nullptr) {
        if (language) store.set_string("Language", language);
        start_scene(scene_.index);
        // The ten second limit leaves room for the 8 s intro and makes a scene that never starts
        // fail at the check below.
        for (int i = 0; i < 60 * 10 && !GM::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GM::GAME_STARTED);
        ASSERT_FALSE(manager().busy());
    }

    SceneObject& player() const { return *manager().Player; }
    Vec3 respawn() const { return manager().Respawn_point->position(); }
    toni_animation& sequencer() const { return *player().get_component<toni_animation>(); }
    Animator& player_anim() const { return *player().get_component<Animator>(); }

    // Frames until a physics step has seen the player where it was put.
    void step_physics() {
        // A frame need not contain a physics step, so this waits for the step counter to move
        // instead of counting frames.
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }
    void put_player(const Vec3& at) {
        player().set_position(at);
        step_physics();
    }
    // The base reacts to an entry, not to a stay, so a test that wants a second entry has to call
    // leave_base first.
    void enter_base() { put_player(world.find("gate")->position()); }
    void leave_base() { put_player(respawn()); }

    int count_of(const std::string& text) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    int count_starting(const std::string& prefix) const {
        const auto texts = log_texts();
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a prefix test.
        return static_cast<int>(std::count_if(
            texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; }));
    }
    // Always collects the first listed item, so calling it twice gives a count of two even in a
    // mission with one item.
    void collect_the_item() {
        player().get_component<inventory_bag>()->Collecting_Execution(
            manager().list_inventory_names_on_scene.at(0));
    }
    // The killer starts unarmed, so a test can finish its setup before the first call.
    Killer& add_killer() {
        auto& k = world.create_object("killer").add_component<Killer>();
        k.manager = &manager();
        return k;
    }

    const SceneCase scene_;
};

class MissionEndTest : public MissionEndWorld, public ::testing::WithParamInterface<SceneCase> {
protected:
    MissionEndTest() : MissionEndWorld(GetParam()) {}
};

// A table of rows, each row in each scene.
template <class Row>
class MissionEndTable : public MissionEndWorld,
                        public ::testing::WithParamInterface<std::tuple<SceneCase, Row>> {
protected:
    // GetParam is static, so it can be called before its own base is constructed. `this->` is
    // needed because that base depends on the template parameter.
    MissionEndTable() : MissionEndWorld(std::get<0>(this->GetParam())) {}
    const Row& row() const { return std::get<1>(this->GetParam()); }
};

// Gives names such as "City_OneOfOne". GoogleTest allows only letters, digits and underscores
// here, and each name has to be unique within its suite.
template <class Info>
std::string case_name(const Info& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// ---- the base

struct LanguageRow {
    const char* name;
    const char* stored; // nullptr: none stored, which reads "AR"
    bool arabic;
};
using NotCompletedTest = MissionEndTable<LanguageRow>;

TEST_P(NotCompletedTest, TooFewItemsShowTheMessageForTwentySecondsAndChangeNothingElse) {
    store.set_int("Money", 40);
    play(row().stored);
    ASSERT_EQ(GM::inventory_wanted_in_this_mission, 1);
    // Counted before the entry; the same count afterwards shows that the mission was not built
    // again.
    const int ready = count_of("READY");
    const std::string money_label = text_of("Canvas/top_panel/txt_money");
    SceneObject& label = *manager().txt_Log;

    enter_base();
    EXPECT_TRUE(logged("OnCollisionEnter"));
    EXPECT_TRUE(logged("Display Log"));
    EXPECT_FALSE(logged("mission completed"));
    EXPECT_TRUE(label.active_self());
    if (row().arabic) {
        EXPECT_EQ(label.get_component<ArabicText>()->source_text(), k_not_completed_ar);
        // The shaping component writes the label on the next frame; until then only its source
        // text has changed.
        step();
        EXPECT_EQ(label.get_component<Text>()->text(), shape_arabic(k_not_completed_ar));
    } else {
        EXPECT_EQ(label.get_component<Text>()->text(), k_not_completed_en);
    }
    // Shown for 20 s, gone a frame later.
    run_seconds(19.9);
    EXPECT_TRUE(label.active_self());
    run_seconds(0.2);
    EXPECT_FALSE(label.active_self());

    EXPECT_EQ(GM::Player_Money, 40);
    // The fallback of -1 tells a missing key from a stored amount.
    EXPECT_EQ(store.get_int("Money", -1), 40);
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), money_label);
    EXPECT_EQ(GM::general_mission_number, 1);
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 1);
    EXPECT_EQ(count_of("READY"), ready);
    EXPECT_TRUE(GM::GAME_STARTED);
    EXPECT_FALSE(manager().busy());
    EXPECT_FALSE(manager().loading_panel->active_self());
    EXPECT_GT(glm::distance(player().position(), respawn()), 5.0f); // not sent back
}

INSTANTIATE_TEST_SUITE_P(Languages, NotCompletedTest,
                         ::testing::Combine(::testing::ValuesIn(k_scenes),
                                            ::testing::Values(LanguageRow{"None", nullptr, true},
                                                              LanguageRow{"AR", "AR", true},
                                                              LanguageRow{"EN", "EN", false})),
                         [](const auto& info) { return case_name(info); });

struct CountRow {
    const char* name;
    int collected;
    int wanted;
};
using CompletionTest = MissionEndTable<CountRow>;

// Enough means at least as many as wanted, so two of one passes, and so does zero of zero. The
// reward is 100, which takes 250 to 350 in memory, in the store and on the label.
TEST_P(CompletionTest, EnoughItemsPayMoveThePlayerBackAndLoadTheNextMission) {
    store.set_int("Money", 250);
    play();
    for (int i = 0; i < row().collected; ++i) collect_the_item();
    // Overwritten only after play(), because building the mission sets its own wanted count.
    GM::inventory_wanted_in_this_mission = row().wanted;
    // An arbitrary turn: if the move back also reset the rotation, the exact comparison below
    // would fail.
    player().set_rotation(euler(0, 37, 0));
    const Quat facing = player().rotation();

    enter_base();
    EXPECT_TRUE(logged("OnCollisionEnter"));
    EXPECT_TRUE(logged("mission completed"));
    EXPECT_FALSE(logged("Display Log"));
    EXPECT_EQ(GM::Player_Money, 350);
    EXPECT_EQ(store.get_int("Money", -1), 350);
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), "350");
    EXPECT_TRUE(manager().loading_panel->active_self());
    // The player is already back when enter_base returns, so the move happens with the entry and
    // not after the loading.
    EXPECT_NEAR(player().position().x, respawn().x, 1e-3);
    EXPECT_NEAR(player().position().z, respawn().z, 1e-3);
    EXPECT_EQ(player().rotation(), facing);
    EXPECT_EQ(GM::general_mission_number, 2);
    // The loading's first step has cleared both counts; the build follows two frames on.
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 0);
    EXPECT_FALSE(GM::GAME_STARTED);
    EXPECT_TRUE(manager().busy());
    run_frames(3);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 2");
    // This is the new mission's own count, which has replaced the one the row set.
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, CompletionTest,
                         ::testing::Combine(::testing::ValuesIn(k_scenes),
                                            ::testing::Values(CountRow{"OneOfOne", 1, 1},
                                                              CountRow{"TwoOfOne", 2, 1},
                                                              CountRow{"NoneWanted", 0, 0})),
                         [](const auto& info) { return case_name(info); });

// Stored money read back exactly and paid without wrapping; stored health shown on the heart
// label within int's range.
struct StoredRow {
    const char* name;
    int money;         // stored "Money"
    int paid;          // "Money" after a completed mission
    float health;      // stored "Health"
    const char* heart; // the heart label once the level has read it
};
using StoredValuesTest = MissionEndTable<StoredRow>;

// Both conversions have to stop at the limits of int: the reward must not overflow the sum, and
// health outside the range must not be cast directly.
TEST_P(StoredValuesTest, MoneyIsReadAsAnIntAndNeverWrapsAndTheHeartShowsAnInt) {
    store.set_int("Money", row().money);
    store.set_float("Health", row().health);
    play();
    EXPECT_EQ(GM::Player_Money, row().money);
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), std::to_string(row().money));
    EXPECT_EQ(text_of("Canvas/top_panel/txt_heart"), row().heart);
    collect_the_item();
    enter_base();
    ASSERT_TRUE(logged("mission completed"));
    EXPECT_EQ(GM::Player_Money, row().paid);
    EXPECT_EQ(store.get_int("Money", -1), row().paid);
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), std::to_string(row().paid));
}

constexpr int k_int_max = std::numeric_limits<int>::max();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// 16777217 is 2^24 + 1, which a float cannot hold, so money passing through one would come back as
// 16777216. From 50 below the maximum the reward of 100 stops at the maximum. Infinite or huge
// health shows the nearest int limit, and NaN shows 0.
INSTANTIATE_TEST_SUITE_P(
    Stored, StoredValuesTest,
    ::testing::Combine(
        ::testing::ValuesIn(k_scenes),
        ::testing::Values(StoredRow{"Ordinary", 250, 350, 55.5f, "55"},
                          StoredRow{"Above2To24", 16777217, 16777317, 100.0f, "100"},
                          StoredRow{"NearIntMax", k_int_max - 50, k_int_max, 1e30f, "2147483647"},
                          StoredRow{"AtIntMax", k_int_max, k_int_max, k_inf, "2147483647"},
                          StoredRow{"MinusInfinity", 0, 100, -k_inf, "-2147483648"},
                          StoredRow{"NotANumber", 0, 100, std::numeric_limits<float>::quiet_NaN(),
                                    "0"})),
    [](const auto& info) { return case_name(info); });

TEST_P(MissionEndTest, TheBaseIgnoresEveryEntryWhileAMissionLoads) {
    // During the first intro, and during the loading a completion starts (both counts are 0
    // then, so each entry would pay again and skip a mission).
    start_scene(scene_.index);
    ASSERT_TRUE(manager().busy());
    enter_base();
    // Leaves again so that no contact is left over when play starts, and the entry further down is
    // a new one.
    leave_base();
    EXPECT_FALSE(logged("OnCollisionEnter"));
    EXPECT_FALSE(manager().txt_Log->active_self());

    for (int i = 0; i < 60 * 10 && !GM::GAME_STARTED; ++i) step();
    collect_the_item();
    enter_base();
    ASSERT_EQ(GM::Player_Money, 100);
    // If these entries counted, each would find 0 of 0 items, pay another 100 and move on one more
    // mission.
    for (int i = 0; i < 3; ++i) {
        leave_base();
        enter_base();
    }
    EXPECT_EQ(count_of("OnCollisionEnter"), 1);
    EXPECT_EQ(GM::Player_Money, 100);
    EXPECT_EQ(store.get_int("Money", -1), 100);
    EXPECT_EQ(GM::general_mission_number, 2);
    EXPECT_FALSE(logged("Display Log")); // no message either
    // Just over the 8 s between the build and the start of play.
    run_seconds(8.1);
    EXPECT_EQ(count_of("READY"), 2);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 2");

    // Once play has started again the base judges the new mission.
    ASSERT_FALSE(manager().busy());
    // The loop above ended inside the base, so the player has to leave before an entry can be
    // noticed.
    leave_base();
    enter_base();
    EXPECT_EQ(count_of("OnCollisionEnter"), 2);
    // The new mission wants an item and none has been collected, so this entry gets the message
    // and no pay.
    EXPECT_TRUE(logged("Display Log"));
}

TEST_P(MissionEndTest, OnlyThePlayerTagCounts) {
    play();
    // With nothing wanted, an entry that counted would complete the mission and pay, so a soldier
    // taken for the player would show up in the money.
    GM::inventory_wanted_in_this_mission = 0;
    SceneObject* soldier = world.find(manager().list_soldier_names_on_scene.at(0));
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->tag(), "Enemy");
    soldier->set_position(world.find("gate")->position());
    step_physics();
    step_physics();
    EXPECT_FALSE(logged("OnCollisionEnter"));
    EXPECT_EQ(GM::Player_Money, 0);
}

// ---- the player's death

TEST_P(MissionEndTest, TheDeathPlaysHurtDieRespawnAndRetriesTheSameMissionAfter181Frames) {
    store.set_int("Money", 70);
    play();
    // Health is set directly, past the code that updates the label, so the next line writes the
    // heart by hand. The value is below 0 yet shows as "0".
    GM::Player_Health = -0.2f;
    object("Canvas/top_panel/txt_heart").get_component<Text>()->set_text("0");
    // Placed 4 units away so that the move back to the respawn point can be seen.
    put_player(respawn() + Vec3(4, 0, 0));
    Killer& killer = add_killer();
    killer.armed = true; // and it stays armed through the whole death: every call after the
                         // first must start nothing
    step_physics();
    // Exactly one call so far, so the state checked below is the work of the first call alone.
    ASSERT_EQ(killer.calls, 1);
    const uint64_t death_frame = killer.first_call_frame;
    const double death_time = killer.first_call_time;

    EXPECT_TRUE(GM::Player_is_Dead);
    EXPECT_TRUE(manager().busy());
    EXPECT_TRUE(sequencer().in_death_mode);
    EXPECT_TRUE(player_anim().get_bool("hurm"));
    EXPECT_TRUE(logged("Player Dead ||current clip:Idle"));

    bool die_seen = false, respawned = false;
    double reset_time = -1;
    uint64_t reset_frame = 0;
    // Four seconds is more than the roughly 3 s a death takes; without a reset the loop ends and
    // the check on reset_time fails.
    for (int i = 0; i < 60 * 4 && reset_time < 0; ++i) {
        step();
        if (!die_seen && player_anim().get_bool("die")) {
            die_seen = true;
            EXPECT_FALSE(player_anim().get_bool("hurm"));
            EXPECT_TRUE(logged("Die animation play"));
            EXPECT_EQ(world.frame_count(), death_frame + 1);
        }
        // The log keeps its lines, so the flag limits these checks to the first frame on which the
        // line is seen.
        if (!respawned && logged("Die animation stop")) {
            respawned = true;
            EXPECT_EQ(world.frame_count(), death_frame + 179);
            EXPECT_TRUE(player_anim().get_bool("respawn"));
            EXPECT_TRUE(manager().loading_panel->active_self());
            EXPECT_NEAR(player().position().x, respawn().x, 1e-3);
            EXPECT_NEAR(player().position().z, respawn().z, 1e-3);
            // Dead no more, but health is still below 0 and soldiers may still call: the
            // manager stays busy, so their calls start nothing.
            EXPECT_FALSE(GM::Player_is_Dead);
            EXPECT_LT(GM::Player_Health, 0.0f);
            EXPECT_TRUE(sequencer().in_death_mode);
        }
        if (logged("Reset_Level")) {
            reset_time = world.time_seconds();
            reset_frame = world.frame_count();
            // The retry shows full health at once.
            EXPECT_EQ(text_of("Canvas/top_panel/txt_heart"), "100");
            EXPECT_FLOAT_EQ(GM::Player_Health, 100.0f);
            EXPECT_FALSE(sequencer().in_death_mode);
            EXPECT_FALSE(player_anim().get_bool("die"));
            EXPECT_FALSE(player_anim().get_bool("respawn"));
        } else {
            // Until the reset the label keeps its old text, even after the player has been moved
            // back.
            EXPECT_EQ(text_of("Canvas/top_panel/txt_heart"), "0");
        }
    }
    EXPECT_TRUE(die_seen);
    EXPECT_TRUE(respawned);
    ASSERT_GT(reset_time, 0);
    EXPECT_GE(reset_time - death_time, 2.99 - 1e-6);
    // 181 frames of 1/60 s are about 3.02 s, just above the 2.99 s lower bound.
    EXPECT_EQ(reset_frame - death_frame, 181u);

    // The same mission, built afresh; money as it was.
    run_frames(3);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 1");
    EXPECT_EQ(GM::general_mission_number, 1);
    EXPECT_EQ(GM::Player_Money, 70);
    EXPECT_EQ(count_of("READY"), 2);
    // More than 150 calls but a single "Player Dead" line: the calls after the first found the
    // manager busy and started nothing.
    EXPECT_GT(killer.calls, 150);
    EXPECT_EQ(count_of("Player Dead ||current clip:Idle"), 1);
    EXPECT_EQ(count_of("Reset_Level"), 1);

    // Play starts again 8 s after the rebuild, and a death is possible again.
    for (int i = 0; i < 60 * 10 && !GM::GAME_STARTED; ++i) step();
    // The killer is still armed and calls whatever the health is, so the first physics step of the
    // new play brings the next death.
    step_physics();
    EXPECT_TRUE(GM::Player_is_Dead);
    // Counted by prefix because the clip playing at the second death need not be Idle.
    EXPECT_EQ(count_starting("Player Dead ||current clip:"), 2);
}

struct ClipRow {
    const char* name;
    const char* state; // nullptr: an animator with no clip at all
    // The clip name can differ from the state name: state "Hurt" plays "Head Hit", and the log
    // shows the clip.
    const char* clip;
    // Not compared in the row without a state, where only the log line and the retry are checked.
    bool hurm;
};
using DeathClipTest = MissionEndTable<ClipRow>;

// Setting hurt again during a hit or a death would restart a reaction already playing, so those
// two clips leave the flag alone.
TEST_P(DeathClipTest, HurtIsSetOnlyWhenThePlayerIsNotAlreadyHurtOrDying) {
    play();
    Animator* anim = &player_anim();
    if (row().state) {
        ASSERT_TRUE(anim->force_state(row().state));
    } else {
        // A new animator reports an empty clip name; it replaces the player's only in the
        // manager's reference.
        anim = &world.create_object("no clip").add_component<Animator>();
        manager().Player_anim = anim;
    }
    ASSERT_EQ(anim->current_clip_name(), row().clip);
    manager().Player_Death();
    EXPECT_TRUE(logged(std::string("Player Dead ||current clip:") + row().clip));
    if (row().state) {
        EXPECT_EQ(anim->get_bool("hurm"), row().hurm);
    }
    // Whatever the clip, the death goes on to the retry.
    run_seconds(3.1);
    EXPECT_TRUE(logged("Reset_Level"));
    EXPECT_FALSE(GM::Player_is_Dead);
    EXPECT_FALSE(sequencer().in_death_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, DeathClipTest,
    ::testing::Combine(::testing::ValuesIn(k_scenes),
                       ::testing::Values(ClipRow{"Idle", "Idle", "Idle", true},
                                         ClipRow{"Running", "Running", "Running", true},
                                         ClipRow{"Punching", "Punching", "Punching", true},
                                         ClipRow{"HeadHit", "Hurt", "Head Hit", false},
                                         ClipRow{"ZombieDeath", "Death", "Zombie Death", false},
                                         ClipRow{"NoClip", nullptr, "", true})),
    [](const auto& info) { return case_name(info); });

// Runs the tests that need no table once in each scene.
INSTANTIATE_TEST_SUITE_P(Scenes, MissionEndTest, ::testing::ValuesIn(k_scenes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni
