/*
 * Plays through the pause menu on a cut-down play scene, using the back key, the HUD button and
 * the panels' own controls. The checks compare the menu's flags with what they should bring about:
 * active panels, animator bools, the world's time scale, the audio state and the settings store.
 * Tests open the scene first, except that stored settings are written before it, so that the
 * scene's start reads them. The press and tap helpers run a frame themselves, so extra steps
 * appear just where a later frame matters.
 */
#include "game/frontend/PauseMenuBehaviour.h"
#include "game/state/GameManager.h"
#include "game/state/settings_keys.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/selectable.h"
#include "tests/frontend/menu_world.h"

namespace toni {
namespace {

constexpr const char* k_fixture = TONI_FRONTEND_FIXTURES "/pause_scene.json";

// Counts the steps of a sequence that waits one second of game time between them.
struct Clock : Behaviour {
    // Goes up once per second of game time, so it stands still while the time scale is 0.
    int ticks = 0;
    void start() override { start_sequence(count()); }
    Sequence count() {
        // The endless loop is fine in a sequence: each pass suspends at the wait and hands control
        // back to the frame.
        for (;;) {
            co_await wait_seconds(1.0f);
            ++ticks;
        }
    }
};

// A play scene cut down to its HUD pause button and its pause menu.
class PauseTest : public testing::MenuWorld {
protected:
    void open_scene() {
        world.load_scene_file_now(k_fixture);
        // Runs the first frame after the load, so that the components have started before a test
        // looks at them.
        step();
    }
    PauseMenuBehaviour& menu() { return *object("pause_menu").get_component<PauseMenuBehaviour>(); }
    Animator& pause_anim() { return *object("Canvas/pausepanel").get_component<Animator>(); }
    Animator& option_anim() { return *object("Canvas/optionpanel").get_component<Animator>(); }
    // Reads the object's own flag, not whether its parents are active too.
    bool active(const char* path) { return object(path).active_self(); }
    // The pause panel up, the game frozen.
    void expect_paused() {
        EXPECT_TRUE(menu().paused());
        EXPECT_TRUE(active("Canvas/pausepanel"));
        EXPECT_TRUE(pause_anim().get_bool("is_pause"));
        EXPECT_EQ(world.time_scale(), 0.0f);
    }
    // Leaves out the is_pause check of expect_paused(): opening the options clears that bool while
    // the pause panel stays active and time stays frozen.
    void expect_paused_under_options() {
        EXPECT_TRUE(menu().paused());
        EXPECT_TRUE(active("Canvas/pausepanel"));
        EXPECT_EQ(world.time_scale(), 0.0f);
    }
    void expect_running() {
        EXPECT_FALSE(menu().paused());
        EXPECT_FALSE(active("Canvas/pausepanel"));
        EXPECT_EQ(world.time_scale(), 1.0f);
    }
};

TEST_F(PauseTest, TheBackKeyFreezesTheGameAndTheNextOneResumesIt) {
    open_scene();
    Clock& clock = world.create_object("clock").add_component<Clock>();
    // The extra 0.05 s puts the clock clearly past its first tick at 1 s. After the resume, one
    // more second brings game time to about 2.05 s, just past the second tick, so the final count
    // of 2 also shows that none of the frozen five seconds was counted.
    run_seconds(1.05);
    EXPECT_EQ(clock.ticks, 1);
    press_back();
    expect_paused();
    // Read after the frame that handled the back key, so the exact comparison below covers frozen
    // frames alone.
    const double frozen_at = world.time_seconds();
    run_seconds(5);
    EXPECT_EQ(clock.ticks, 1) << "waits in game time do not run out";
    EXPECT_EQ(world.time_seconds(), frozen_at);

    press_back(); // updates still run, so the back key works while frozen
    expect_running();
    run_seconds(1.0);
    EXPECT_EQ(clock.ticks, 2);
}

// The second tap also shows that the pause panel does not cover the HUD button, unlike the options
// panel in a later test.
TEST_F(PauseTest, ThePauseButtonDoesWhatTheBackKeyDoes) {
    open_scene();
    tap("Canvas/top_panel/pause_button");
    expect_paused();
    tap("Canvas/top_panel/pause_button");
    expect_running();
}

TEST_F(PauseTest, NoFixedStepsRunWhilePaused) {
    open_scene();
    press_back();
    step(); // the frozen scale counts from this frame
    // Sampled after the extra frame, because the pausing frame may still run fixed steps at the
    // old scale.
    const uint64_t steps = world.fixed_step_count();
    run_seconds(2);
    EXPECT_EQ(world.fixed_step_count(), steps);
}

// Continue has to clear the menu's own paused state as well as the panel. If it left that state
// set, the next back key would resume instead of pausing, and the last check would fail.
TEST_F(PauseTest, ContinueResumesAndTheNextBackKeyPausesAgain) {
    open_scene();
    press_back();
    tap("Canvas/pausepanel/Continue");
    expect_running();
    EXPECT_FALSE(pause_anim().get_bool("is_pause"));
    press_back();
    expect_paused();
}

TEST_F(PauseTest, TheBackKeyWithTheOptionsOpenClosesOnlyTheOptions) {
    open_scene();
    press_back();
    tap("Canvas/pausepanel/Options");
    EXPECT_TRUE(menu().options_open());
    EXPECT_TRUE(active("Canvas/optionpanel"));
    EXPECT_TRUE(option_anim().get_bool("is_option_panel"));
    EXPECT_FALSE(pause_anim().get_bool("is_pause")) << "animates away";
    EXPECT_TRUE(active("Canvas/pausepanel")) << "but stays active";

    // Back undoes one level at a time: this press closes the options, and expect_paused() then
    // also requires is_pause to be true again, so the pause panel has been brought back.
    press_back();
    EXPECT_FALSE(menu().options_open());
    EXPECT_FALSE(active("Canvas/optionpanel"));
    expect_paused();

    // The same way back through the panel's own button, which must end in the same state as the
    // key.
    tap("Canvas/pausepanel/Options");
    tap("Canvas/optionpanel/Back");
    EXPECT_FALSE(active("Canvas/optionpanel"));
    expect_paused();
}

TEST_F(PauseTest, TheOptionsTakeTheTapsMeantForThePausePanelBehind) {
    open_scene();
    press_back();
    tap("Canvas/pausepanel/Options");
    // Calls the UI system directly because the fixture's tap() expects the tap to be taken, and
    // here it must be refused.
    for (const char* covered : {"Canvas/pausepanel/Quit", "Canvas/pausepanel/Restart",
                                "Canvas/pausepanel/Continue", "Canvas/top_panel/pause_button"})
        EXPECT_FALSE(ui().tap(object(covered))) << covered;
    // Repeats the check by position: a tap at the middle of the button's screen rectangle must be
    // refused too, not just one aimed at the object by name.
    const ScreenRect r = object("Canvas/top_panel/pause_button")
                             .get_component<RectTransform>()
                             ->screen_rect(ui().screen_size(), ui().scale());
    EXPECT_FALSE(ui().tap_at((r.min + r.max) * 0.5f));
    // Gives a wrongly accepted tap a frame to take effect, so that a quit or a closed panel would
    // show in the checks below.
    step();
    EXPECT_FALSE(world.quit_requested());
    EXPECT_TRUE(menu().options_open());
    expect_paused_under_options();
    // Once the options are closed, Continue has to take taps again, so the blocking must end with
    // the panel.
    tap("Canvas/optionpanel/Back");
    tap("Canvas/pausepanel/Continue");
    expect_running();
}

// With the time scale at 0, an animator on game time would stay at normalized time 0. A value
// above 0 after three frames therefore shows that the panels run on unscaled time.
TEST_F(PauseTest, ThePanelsAnimateWhileTheGameIsFrozen) {
    open_scene();
    press_back();
    run_frames(3);
    EXPECT_TRUE(pause_anim().uses_unscaled_time());
    EXPECT_TRUE(pause_anim().is_state("Shown"));
    EXPECT_GT(pause_anim().normalized_time(), 0.0);
    tap("Canvas/pausepanel/Options");
    run_frames(3);
    EXPECT_TRUE(option_anim().uses_unscaled_time());
    EXPECT_TRUE(option_anim().is_state("Shown"));
    // The pause panel has reached its hidden state although its object is still active, which is
    // why the state is checked and not the active flag.
    EXPECT_TRUE(pause_anim().is_state("Hidden"));
    EXPECT_GT(option_anim().normalized_time(), 0.0);
}

TEST_F(PauseTest, RestartWipesTheProgressAndReloadsThePlaySceneOneAndAHalfSecondsLater) {
    // Seven progress keys, all set to values other than the defaults checked at the end, then two
    // preference keys that the restart must leave alone.
    store.set_float(k_health.name, 12.5f);
    store.set_int(k_money.name, 300);
    store.set_int(k_mission_number.name, 4);
    store.set_int(k_inventory_wanted_in_this_mission.name, 2);
    store.set_int(k_soldier_nu_on_scene.name, 5);
    store.set_int(k_inventory_collected_in_current_mission.name, 1);
    store.set_int(k_civillian_in_scene.name, 9);
    store.set_string(k_language.name, "EN");
    store.set_int(k_music_config.name, 1);
    open_scene();
    press_back();
    tap("Canvas/pausepanel/Restart");
    // Time runs again as soon as Restart is handled, well before the reload, so the wait is not
    // spent in a frozen game.
    EXPECT_EQ(world.time_scale(), 1.0f);
    EXPECT_TRUE(active("Canvas/loading_panel"));
    for (auto key : {k_health.name, k_money.name, k_mission_number.name,
                     k_inventory_wanted_in_this_mission.name, k_soldier_nu_on_scene.name,
                     k_inventory_collected_in_current_mission.name, k_civillian_in_scene.name})
        EXPECT_FALSE(store.has_key(key)) << key;
    EXPECT_EQ(store.get_string(k_language.name, ""), "EN");
    // The fallback of -1 differs from the stored 1, so a wiped key cannot pass for a kept one.
    EXPECT_EQ(store.get_int(k_music_config.name, -1), 1);

    // The frame in which Restart was tapped has already run inside tap(), so the 90 frames are
    // counted from the one after it.
    EXPECT_EQ(frames_until_scene_changes(3.0), 90); // 1.5 s at 60 frames a second
    EXPECT_EQ(world.scene_build_index(), 1);
    step(); // the play scene starts from the stored defaults
    // These are class-wide values, so they outlive the scene. They must be back at 1, 100 and 0
    // although the store held mission 4, health 12.5 and money 300 before the restart.
    EXPECT_EQ(GameManager::general_mission_number, 1);
    EXPECT_EQ(GameManager::Player_Health, 100.0f);
    EXPECT_EQ(GameManager::Player_Money, 0);
}

// A level-manager reference that holds none (gone, or an object without one): one error line,
// no loading panel, and the restart still wipes the progress and reloads.
class PauseWithoutManagerTest : public PauseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PauseWithoutManagerTest, RestartSaysSoOnceAndStillReloads) {
    store.set_int(k_money.name, 300);
    open_scene();
    // True empties the reference; false points it at "theme", an object that exists but carries no
    // level manager.
    if (GetParam())
        menu().Scene_Manager.reset();
    else
        menu().Scene_Manager = &object("theme");
    // Drops what opening the scene logged, so that the count below covers the pause and the
    // restart alone.
    log.clear();
    press_back();
    tap("Canvas/pausepanel/Restart");
    EXPECT_FALSE(active("Canvas/loading_panel"));
    EXPECT_FALSE(store.has_key(k_money.name));
    int errors = 0;
    for (const LogLine& line : log) errors += line.level == LogLevel::error;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(frames_until_scene_changes(3.0), 90);
    EXPECT_EQ(world.scene_build_index(), 1);
}

INSTANTIATE_TEST_SUITE_P(References, PauseWithoutManagerTest, ::testing::Bool(),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // two cases get plain words.
                             return std::string(info.param ? "Gone" : "HoldsNone");
                         });

TEST_F(PauseTest, QuitFromThePauseSetsTheTimeScaleBackAndQuits) {
    open_scene();
    press_back();
    tap("Canvas/pausepanel/Quit");
    EXPECT_EQ(world.time_scale(), 1.0f);
    EXPECT_TRUE(world.quit_requested());
}

TEST_F(PauseTest, TheStoredChoicesApplyHereTooOnThisClassesFlags) {
    // A stored 1 means off for both keys: the toggles come up off, and switching sound on below
    // writes 0.
    store.set_int(k_music_config.name, 1);
    store.set_int(k_sound_config.name, 1);
    open_scene();
    EXPECT_FALSE(object("Canvas/optionpanel/music_toggle").get_component<Toggle>()->is_on());
    EXPECT_FALSE(object("Canvas/optionpanel/sound_toggle").get_component<Toggle>()->is_on());
    // The two switches act at different levels: music mutes the theme's own source, while sound
    // pauses the whole audio system.
    EXPECT_TRUE(object("theme").get_component<AudioSource>()->mute());
    EXPECT_TRUE(audio().paused());
    EXPECT_FALSE(PauseMenuBehaviour::enable_music);
    EXPECT_FALSE(PauseMenuBehaviour::enable_audio);
    std::vector<std::string> lines;
    for (const std::string& t : log_texts())
        if (t.starts_with("Sound") || t.starts_with("Music")) lines.push_back(t);
    // Compares the filtered log as a whole, so the order, sound before music, and a single line
    // for each are both fixed.
    EXPECT_EQ(lines, (std::vector<std::string>{"Sound off", "Music off"}));

    press_back();
    tap("Canvas/pausepanel/Options");
    tap("Canvas/optionpanel/sound_toggle");
    EXPECT_FALSE(audio().paused());
    EXPECT_EQ(store.get_int(k_sound_config.name, -1), 0);
    tap("Canvas/optionpanel/music_toggle");
    EXPECT_FALSE(object("theme").get_component<AudioSource>()->mute());
    EXPECT_TRUE(PauseMenuBehaviour::enable_music);
}

} // namespace
} // namespace toni
