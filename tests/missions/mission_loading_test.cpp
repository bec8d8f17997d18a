/*
 * Starts the city scene and checks what the start hook builds, how long the intro takes, where
 * each language puts its texts, which stored values survive a start, and how a running mission is
 * cleared and rebuilt. State is compared in three places that have to agree: the level manager's
 * lists, GameManager's statics and the key-value store. Tests therefore seed the store and the
 * statics before start_scene, and read them afterwards. The timing and reload tests advance one
 * step at a time, since the frame in which something happens is part of what they check.
 */
#include "game/inventory/inventory_bag.h"
#include "game/missions/SceneAManager.h"
#include "game/shared/mission_items.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <set>

namespace toni {
namespace {

using GM = GameManager;

// Length of one step, used as the tolerance for timings: a wait that runs out between two steps is
// noticed at the later one.
constexpr double k_frame = 1.0 / 60.0;

using testing::Reloader;

class MissionLoadingTest : public testing::MissionWorld {
protected:
    // Searches by template name, so it finds spawned soldiers whether or not the manager lists
    // them. That makes it an independent count to hold against the manager's list.
    std::vector<SceneObject*> soldiers_in_scene() const {
        std::vector<SceneObject*> out;
        for (const std::string& name : GM::soldier_names_in_game)
            for (SceneObject* o : named(name)) out.push_back(o);
        return out;
    }
    std::vector<SceneObject*> items_in_scene() const {
        std::vector<SceneObject*> out;
        for (const MissionItem& item : k_mission_items)
            for (SceneObject* o : named(std::string(item.english_name))) out.push_back(o);
        return out;
    }
    // A build logs one READY line, so comparing this count before and after a step tells whether a
    // build ran in it.
    int ready_lines() const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), "READY"));
    }
    // Gives up after 600 steps, ten seconds at 60 steps a second. The intro needs about eight, so
    // a stuck intro fails here instead of looping forever.
    void run_until_play() {
        for (int i = 0; i < 60 * 10 && !GM::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GM::GAME_STARTED);
    }
};

// ---- a fresh start

TEST_F(MissionLoadingTest, FreshStartBuildsMissionOneInsideTheStartHook) {
    // No step() of the test's own follows, so everything checked below has to be in place by the
    // time start_scene returns.
    start_scene("1");
    const LevelManager& m = manager();

    EXPECT_EQ(store.get_int("mission_number", 0), 1);
    EXPECT_EQ(GM::general_mission_number, 1);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 1");
    EXPECT_TRUE(logged("READY"));

    // One item, from the catalogue, listed in memory and in the store.
    ASSERT_EQ(GM::inventory_wanted_in_this_mission, 1);
    const auto items = items_in_scene();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(m.list_inventory_names_on_scene, std::vector<std::string>{items[0]->name()});
    // Stored as the list's text; its count key (the wanted count) is not stored by a build.
    EXPECT_EQ(store.get_string("list_inventory_names_on_scene", ""), items[0]->name() + "_");

    // 5 to 9 soldiers named after their templates, each once, and still searching.
    const auto& names = m.list_soldier_names_on_scene;
    EXPECT_GE(names.size(), 5u);
    EXPECT_LE(names.size(), 9u);
    // A set drops duplicates, so equal sizes mean that no soldier name was drawn twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names) EXPECT_EQ(count_named(name), 1) << name;
    // Each listed name was just found once; an equal total now rules out a soldier standing in the
    // scene without being listed.
    EXPECT_EQ(soldiers_in_scene().size(), names.size());
    // The flags run parallel to the names, one per soldier at the same index, so the two lists
    // must keep equal lengths.
    EXPECT_EQ(m.list_soldier_if_still_searching, std::vector<bool>(names.size(), true));
    EXPECT_EQ(store.get_int("soldier_nu_on_scene", 0), static_cast<int>(names.size()));
    EXPECT_EQ(GM::Global_list_soldier_names_on_scene(), names);
    EXPECT_EQ(GM::Global_list_soldier_if_still_searching(), m.list_soldier_if_still_searching);

    // 10 to 24 civilians, counted globally and stored.
    EXPECT_GE(GM::Civillian_in_scene, 10);
    EXPECT_LE(GM::Civillian_in_scene, 24);
    EXPECT_EQ(count_named("Civillian"), GM::Civillian_in_scene);
    EXPECT_EQ(store.get_int("Civillian_in_scene", 0), GM::Civillian_in_scene);

    // The intro is up; play has not started.
    EXPECT_FALSE(GM::GAME_STARTED);
    EXPECT_FALSE(game_state.start_audio);
    EXPECT_TRUE(m.busy());
    EXPECT_TRUE(object("Canvas/loading_panel").active_self());
    EXPECT_FALSE(object("Canvas/level_panel").active_self());
    EXPECT_TRUE(object("cinema_camera").active_self());
    EXPECT_FALSE(object("Toni/player_camera").active_self());
    EXPECT_FALSE(object("Canvas/walk_controls").active_self());
    EXPECT_FALSE(object("Canvas/joystick").active_self());
}

TEST_F(MissionLoadingTest, IntroRunsOneSecondSixSecondsOneSecondThenPlayStarts) {
    start_scene("1");
    // Time zero is taken after the build, so the offsets below measure the intro alone.
    const double built = world.time_seconds();
    // -1 means not seen yet. Each moment is recorded once, on the first step that shows it, and
    // one that never comes fails the lower bounds below, as -1 is less than 1.0.
    double title_up = -1, title_down = -1, play = -1;
    for (int i = 0; i < 60 * 10 && play < 0; ++i) {
        step();
        const double t = world.time_seconds() - built;
        if (title_up < 0 && object("Canvas/level_panel").active_self()) {
            title_up = t;
            EXPECT_FALSE(object("Canvas/loading_panel").active_self());
        }
        // Requires title_up first, because the title panel is also inactive before it has been
        // shown.
        if (title_up >= 0 && title_down < 0 && !object("Canvas/level_panel").active_self()) {
            title_down = t;
            EXPECT_TRUE(object("Toni/player_camera").active_self());
            EXPECT_TRUE(object("Canvas/walk_controls").active_self());
            EXPECT_TRUE(object("Canvas/joystick").active_self());
            EXPECT_FALSE(object("cinema_camera").active_self());
        }
        if (GM::GAME_STARTED)
            play = t;
        else
            EXPECT_FALSE(game_state.start_audio) << "at " << t;
    }
    // Each wait may end up to one frame late, so the title appears between 1.0 and about 1.017 s.
    // Play follows three waits, 1 + 6 + 1 = 8 s, and may be three frames late: 8.0 to 8.05 s. eps
    // absorbs rounding in the summed times.
    const double eps = 1e-6;
    EXPECT_GE(title_up, 1.0 - eps);
    EXPECT_LE(title_up, 1.0 + k_frame + eps);
    EXPECT_GE(title_down - title_up, 6.0 - eps);
    EXPECT_LE(title_down - title_up, 6.0 + k_frame + eps);
    EXPECT_GE(play, 8.0 - eps);
    EXPECT_LE(play, 8.0 + 3 * k_frame + eps);
    EXPECT_TRUE(game_state.start_audio);
    EXPECT_FALSE(manager().busy());
}

// ---- mission texts in each language

struct LanguageCase {
    const char* stored; // nullptr: nothing stored
    bool english_text;
    bool arabic_text;
    // Expected state of the ArabicText component on txt_Log. It does not follow arabic_text: the
    // BI row shows both texts and still has it off.
    bool log_shaping_enabled;
    bool reads_from_right; // the HUD, and the bag and pickup slots filled from the right
};

class MissionLanguageTest : public MissionLoadingTest,
                            public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(MissionLanguageTest, TextsGoWhereTheLanguageSays) {
    const LanguageCase& c = GetParam();
    // The nullptr row writes nothing and expects the same as the AR row, which pins Arabic as the
    // default.
    if (c.stored) store.set_string("Language", c.stored);
    start_scene("1");
    const std::string name = manager().list_inventory_names_on_scene.at(0);
    const auto item = std::find_if(k_mission_items.begin(), k_mission_items.end(),
                                   [&](const MissionItem& i) { return i.english_name == name; });
    ASSERT_NE(item, k_mission_items.end());

    // The separator stays even after the last name, so one item gives "Find Saw to cut some meat ,
    // ". A language that is not shown leaves its label empty rather than hidden.
    EXPECT_EQ(text_of("Canvas/level_panel/text_en"), c.english_text ? "Find " + name + " , " : "");
    const std::string arabic = "ابحث عن " + std::string(item->arabic_description) + " ";
    // source_of reads the text as handed to the shaping component. The label's own text is
    // compared at the end, because shaping happens only after the panel is up.
    EXPECT_EQ(source_of("Canvas/level_panel/text_ar"), c.arabic_text ? arabic : "");
    EXPECT_EQ(object("Canvas/txt_Log").get_component<ArabicText>()->enabled(),
              c.log_shaping_enabled);
    const UiSystem& ui = *world.system<UiSystem>();
    auto centre_x = [&](const std::string& path) {
        const ScreenRect r =
            object(path).get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale());
        return (r.min.x + r.max.x) / 2;
    };
    // The second value is the index of the row's last slot: the bag has slots 0 to 5, the pickup
    // panel 0 to 7.
    for (auto [panel, last] :
         {std::pair{"Canvas/bag_panel/slot_", "5"}, std::pair{"Canvas/pickup_panel/slot_", "7"}}) {
        const std::string slot = panel;
        EXPECT_EQ(centre_x(slot + "0") > centre_x(slot + "1"), c.reads_from_right) << panel;
        // In a centred row the first and last centres add up to the screen width. With a width of
        // 1000, slots at 200 and 800 give 1000, and still do after mirroring to 800 and 200, so
        // one check serves both directions.
        EXPECT_NEAR(centre_x(slot + "0") + centre_x(slot + last), ui.screen_size().x, 1.0f)
            << panel << ": still centred";
    }

    // Once the title is up, the shaping component has shaped the Arabic text into its label.
    run_seconds(1.1);
    EXPECT_EQ(text_of("Canvas/level_panel/text_ar"), c.arabic_text ? shape_arabic(arabic) : "");
}

INSTANTIATE_TEST_SUITE_P(Languages, MissionLanguageTest,
                         ::testing::Values(LanguageCase{nullptr, false, true, true, true},
                                           LanguageCase{"AR", false, true, true, true},
                                           LanguageCase{"EN", true, false, false, false},
                                           LanguageCase{"BI", true, true, false, false}));

// ---- what the start hook reads back

TEST_F(MissionLoadingTest, StartHookShowsStoredMoneyAndHealthAndEmptiesTheBag) {
    store.set_float("Health", 42.7f);
    store.set_int("Money", 250);
    store.set_int("mission_number", 9);
    store.set_int("inventory_collected_in_current_mission", 3);
    // Leftovers go into GameManager as well as the store, because the statics are not cleared by
    // loading a scene and the start hook has to reset both.
    GM::add_to_my_invevtory_bag_by_name("Saw to cut some meat");
    GM::inventory_collected_in_current_mission = 3;
    GM::Player_is_Dead = true;

    start_scene("1");
    EXPECT_FLOAT_EQ(GM::Player_Health, 42.7f);
    EXPECT_EQ(GM::Player_Money, 250);
    EXPECT_FALSE(GM::Player_is_Dead);
    // The label drops the fraction, 42.7 becoming 42, while the static keeps the full value.
    EXPECT_EQ(text_of("Canvas/top_panel/txt_heart"), "42");
    EXPECT_EQ(text_of("Canvas/top_panel/txt_money"), "250");
    // Every start is mission 1.
    EXPECT_EQ(GM::general_mission_number, 1);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 1");
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 0);
    // The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", -1), 0);
    EXPECT_FALSE(store.has_key("my_invevtory_bag_by_name"));
}

TEST_F(MissionLoadingTest, ItemNamesReadBackStayAndTheNewItemIsAdded) {
    const std::vector<std::string> stale{"Saw to cut some meat"};
    GM::save_list_inventory_names_on_scene(&stale);
    // The wanted count serves as the count key of the stored list, and saving the list is not
    // relied on to write it, so it is set here for the old name to be read back.
    store.set_int("inventory_wanted_in_this_mission", 1);
    const std::vector<std::string> old_soldiers{"man3", "man4"};
    GM::save_list_soldier_names_on_scene(&old_soldiers);

    start_scene("1");
    const auto& list = manager().list_inventory_names_on_scene;
    ASSERT_EQ(list.size(), 2u);
    // The name read back keeps index 0 and the new item is appended. The mission text follows list
    // order, which is why it has to begin with the old item's description.
    EXPECT_EQ(list[0], stale[0]);
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 1); // the new build's count
    EXPECT_EQ(source_of("Canvas/level_panel/text_ar").rfind("ابحث عن منشار كهربائى ", 0), 0u);
    // The soldier lists were replaced before any soldier spawned.
    EXPECT_EQ(manager().list_soldier_names_on_scene.size(),
              static_cast<size_t>(store.get_int("soldier_nu_on_scene", 0)));
}

// ---- clearing and rebuilding

struct ReloadCase {
    // True reloads mission 1 and restores health to 100; false goes on to mission 2 and keeps the
    // health the player had.
    bool retry;
};

class MissionReloadTest : public MissionLoadingTest,
                          public ::testing::WithParamInterface<ReloadCase> {};

// Clearing is spread over three frames, and the build comes last. By then the old soldiers and
// items are gone, so the counts by name after the final step cover the new mission's objects
// alone.
TEST_P(MissionReloadTest, SoldiersGoAtTheEndOfFrameNItemsAtNPlus1AndTheMissionIsBuiltInNPlus2) {
    start_scene("1");
    run_until_play();
    LevelManager& m = manager();
    // Added unarmed, so that the setup below can finish first; the step after arming it is then
    // frame N.
    Reloader& reloader = add_reloader(GetParam().retry ? 1 : 2, GetParam().retry);

    // The player has the item in the bag, and is hurt.
    const std::string item_name = m.list_inventory_names_on_scene.at(0);
    auto& bag = *object("Toni").get_component<inventory_bag>();
    bag.Collecting_Execution(item_name);
    ASSERT_TRUE(object("Canvas/bag_panel/slot_0").active_self());
    // The static and the label are set separately so that the next-mission case can show both left
    // at 37, and the retry case both changed to 100.
    GM::Player_Health = 37;
    object("Canvas/top_panel/txt_heart").get_component<Text>()->set_text("37");

    // Refs rather than raw pointers, because these objects are destroyed during the test and a Ref
    // turns false once its object is gone.
    std::vector<Ref<SceneObject>> soldiers, items;
    for (SceneObject* o : soldiers_in_scene()) soldiers.emplace_back(o);
    for (SceneObject* o : items_in_scene()) items.emplace_back(o);
    ASSERT_FALSE(soldiers.empty());
    ASSERT_EQ(items.size(), 1u);
    const int civilians = count_named("Civillian");
    const int ready = ready_lines();
    // none_of is true for an empty vector, which is why both lists were first asserted to hold
    // something.
    auto all_gone = [](const std::vector<Ref<SceneObject>>& v) {
        return std::none_of(v.begin(), v.end(), [](const Ref<SceneObject>& r) { return bool(r); });
    };

    reloader.armed = true;
    step(); // frame N: the loading starts in the update phase
    EXPECT_FALSE(GM::GAME_STARTED);
    EXPECT_TRUE(m.busy());
    // Zero from the start of the loading until the build in N + 2 sets it to 1 again.
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 0);
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 0);
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", -1), 0);
    EXPECT_FALSE(store.has_key("my_invevtory_bag_by_name"));
    EXPECT_EQ(text_of("Canvas/top_panel/txt_heart"), GetParam().retry ? "100" : "37");
    EXPECT_FLOAT_EQ(GM::Player_Health, GetParam().retry ? 100.0f : 37.0f);
    EXPECT_TRUE(all_gone(soldiers));
    EXPECT_FALSE(all_gone(items));

    step(); // N + 1
    EXPECT_TRUE(all_gone(items));
    EXPECT_EQ(ready_lines(), ready);
    EXPECT_TRUE(object("Canvas/bag_panel/slot_0").active_self()); // not reset yet

    step(); // N + 2: lists cleared, bag panel reset, new mission built
    EXPECT_EQ(ready_lines(), ready + 1);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission " + std::to_string(reloader.mission));
    // One name, not two: a reload clears the list before building, whereas a scene start keeps the
    // names it reads back from the store.
    EXPECT_EQ(m.list_inventory_names_on_scene.size(), 1u);
    EXPECT_EQ(store.get_string("list_inventory_names_on_scene", ""),
              m.list_inventory_names_on_scene.at(0) + "_");
    EXPECT_EQ(GM::Global_list_soldier_names_on_scene(), m.list_soldier_names_on_scene);
    EXPECT_EQ(soldiers_in_scene().size(), m.list_soldier_names_on_scene.size());
    EXPECT_EQ(items_in_scene().size(), 1u);
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 1);
    // Civilians are never cleared: the city gains a new crowd.
    EXPECT_EQ(count_named("Civillian"), civilians + GM::Civillian_in_scene);
    // Slot 0 held the collected item; the other slots are checked too, since the reset covers the
    // whole panel.
    for (int i = 0; i < 6; ++i) {
        SceneObject& slot = object("Canvas/bag_panel/slot_" + std::to_string(i));
        EXPECT_FALSE(slot.active_self()) << i;
        EXPECT_EQ(slot.get_component<Image>()->sprite(), bag.Default_Sprite) << i;
    }
    EXPECT_FALSE(object("Canvas/bag_panel").active_self());

    // The rebuilt mission plays 8 s after its build, like the first.
    const double built = world.time_seconds();
    run_until_play();
    EXPECT_NEAR(world.time_seconds() - built, 8.0, 3 * k_frame);
}

INSTANTIATE_TEST_SUITE_P(Reloads, MissionReloadTest,
                         ::testing::Values(ReloadCase{false}, ReloadCase{true}),
                         [](const auto& info) {
                             return info.param.retry ? "Retry" : "NextMission";
                         });

} // namespace
} // namespace toni
