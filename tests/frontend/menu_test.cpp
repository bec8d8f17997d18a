#include "game/frontend/MenuBehaviour.h"
#include "game/state/settings_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/runtime/services.h"
#include "platform/ui/selectable.h"
#include "tests/frontend/menu_world.h"

#include <algorithm>

namespace toni {
namespace {

constexpr const char* k_music = "Canvas/option_panel/music_toggle";
constexpr const char* k_sound = "Canvas/option_panel/sound_toggle";

// The main menu scene, as the program starts it.
class MenuTest : public testing::MenuWorld {
protected:
    // Loads the menu and runs the frame whose start pass starts it.
    void open_menu() {
        world.load_scene_now("MainMenu");
        step();
    }
    Toggle& toggle(const char* path) { return *object(path).get_component<Toggle>(); }
    AudioSource& theme() { return *object("theme").get_component<AudioSource>(); }
    bool active(const char* path) { return object(path).active_self(); }
    std::vector<std::string> switch_lines() const {
        std::vector<std::string> out;
        for (const std::string& t : log_texts())
            if (t.starts_with("Music") || t.starts_with("Sound")) out.push_back(t);
        return out;
    }
};

TEST_F(MenuTest, FirstStartLeavesBothSwitchesOnAndStoresNothing) {
    open_menu();
    EXPECT_TRUE(toggle(k_music).is_on());
    EXPECT_TRUE(toggle(k_sound).is_on());
    EXPECT_TRUE(switch_lines().empty());
    EXPECT_TRUE(theme().is_playing());
    EXPECT_FALSE(theme().mute());
    EXPECT_FALSE(audio().paused());
    for (auto key : {k_music_config.name, k_sound_config.name, k_language.name})
        EXPECT_FALSE(store.has_key(key)) << key;
    EXPECT_TRUE(MenuBehaviour::enable_music);
    EXPECT_TRUE(MenuBehaviour::enable_audio);
}

struct StoredCase {
    int music, sound;
    std::vector<std::string> lines; // the switch handlers' lines at start, in order
};
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << "music_config " << c.music << ", sound_config " << c.sound;
}

class MenuStartTest : public MenuTest, public ::testing::WithParamInterface<StoredCase> {};

// The stored choices are applied by inverting the switches, which runs their handlers: the
// sound check first, then the music check. Any stored value but 1 counts as on.
TEST_P(MenuStartTest, StoredChoicesInvertTheSwitchesAndTheirHandlersRun) {
    const StoredCase c = GetParam();
    store.set_int(k_music_config.name, c.music);
    store.set_int(k_sound_config.name, c.sound);
    open_menu();
    EXPECT_EQ(switch_lines(), c.lines);
    EXPECT_EQ(toggle(k_music).is_on(), c.music != 1);
    EXPECT_EQ(toggle(k_sound).is_on(), c.sound != 1);
    EXPECT_EQ(theme().mute(), c.music == 1);
    EXPECT_EQ(audio().readout(theme()).volume == 0.0f, c.music == 1);
    EXPECT_TRUE(theme().is_playing()) << "muted music plays on silently";
    EXPECT_EQ(audio().paused(), c.sound == 1);
    EXPECT_EQ(audio().readout(theme()).paused, c.sound == 1);
    EXPECT_EQ(MenuBehaviour::enable_music, c.music != 1);
    EXPECT_EQ(MenuBehaviour::enable_audio, c.sound != 1);
    // The handlers stored what the switches now show.
    EXPECT_EQ(store.get_int(k_music_config.name, -1), c.music == 1 ? 1 : c.music);
    EXPECT_EQ(store.get_int(k_sound_config.name, -1), c.sound == 1 ? 1 : c.sound);
}

INSTANTIATE_TEST_SUITE_P(Stored, MenuStartTest,
                         ::testing::Values(StoredCase{0, 0, {}}, StoredCase{1, 0, {"Music off"}},
                                           StoredCase{0, 1, {"Sound off"}},
                                           StoredCase{1, 1, {"Sound off", "Music off"}},
                                           StoredCase{7, 2, {}}));

TEST_F(MenuTest, ASwitchSetUpOffIsTurnedOnByTheInversionAndStoresOn) {
    store.set_int(k_music_config.name, 1);
    world.load_scene_now("MainMenu");
    toggle(k_music).set_is_on(false); // before the start hook: no listener yet
    step();
    EXPECT_TRUE(toggle(k_music).is_on());
    EXPECT_EQ(switch_lines(), std::vector<std::string>{"Music on"});
    EXPECT_EQ(store.get_int(k_music_config.name, -1), 0);
    // The start hook's own steps come after the handler's.
    EXPECT_TRUE(theme().mute());
    EXPECT_FALSE(MenuBehaviour::enable_music);
}

TEST_F(MenuTest, TheSwitchesTakeEffectAtOnceAndFireOnlyOnAChange) {
    open_menu();
    tap("Canvas/Menu/Options");
    tap(k_music);
    EXPECT_EQ(store.get_int(k_music_config.name, -1), 1);
    EXPECT_TRUE(theme().mute());
    EXPECT_EQ(audio().readout(theme()).volume, 0.0f);
    EXPECT_FALSE(MenuBehaviour::enable_music);
    tap(k_sound);
    EXPECT_EQ(store.get_int(k_sound_config.name, -1), 1);
    EXPECT_TRUE(audio().paused());
    EXPECT_TRUE(MenuBehaviour::enable_audio) << "the sound handler leaves the flag";
    toggle(k_sound).set_is_on(false); // the same value: nothing
    EXPECT_EQ(switch_lines(), (std::vector<std::string>{"Music off", "Sound off"}));

    tap(k_sound);
    tap(k_music);
    EXPECT_EQ(store.get_int(k_sound_config.name, -1), 0);
    EXPECT_EQ(store.get_int(k_music_config.name, -1), 0);
    EXPECT_FALSE(audio().paused());
    EXPECT_FALSE(theme().mute());
    EXPECT_TRUE(MenuBehaviour::enable_music);
    EXPECT_EQ(switch_lines(),
              (std::vector<std::string>{"Music off", "Sound off", "Sound on", "Music on"}));
}

TEST_F(MenuTest, MusicTurnedOffStaysOffAfterARestartOfTheGame) {
    open_menu();
    tap("Canvas/Menu/Options");
    tap(k_music);
    // The next run: a fresh world on the same stored settings.
    World next;
    install_services(next);
    next.load_scene_now("MainMenu");
    next.step(0.0);
    SceneObject* music = next.find("Canvas")->find_child("option_panel/music_toggle");
    EXPECT_FALSE(music->get_component<Toggle>()->is_on());
    EXPECT_TRUE(next.find("theme")->get_component<AudioSource>()->mute());
}

struct LanguageCase {
    const char* button;
    const char* stored;
};
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.button;
}

class LanguageTest : public MenuTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, TheChoiceIsStoredAndThePanelCloses) {
    open_menu();
    EXPECT_FALSE(active("Canvas/lang_panel"));
    tap("Canvas/Menu/Language");
    EXPECT_TRUE(active("Canvas/lang_panel"));
    tap(std::string("Canvas/lang_panel/") + GetParam().button);
    EXPECT_FALSE(active("Canvas/lang_panel"));
    EXPECT_EQ(store.get_string(k_language.name, ""), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(LanguageCase{"English", "EN"},
                                           LanguageCase{"Arabic", "AR"}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MenuTest, OptionsReplaceTheMenuAndBackBringsItBack) {
    open_menu();
    tap("Canvas/Menu/Options");
    EXPECT_FALSE(active("Canvas/Menu"));
    EXPECT_TRUE(active("Canvas/option_panel"));
    tap("Canvas/option_panel/Back");
    EXPECT_TRUE(active("Canvas/Menu"));
    EXPECT_FALSE(active("Canvas/option_panel"));
}

TEST_F(MenuTest, PlayShowsTheLoadingPanelAndLoadsThePlaySceneATenthOfASecondLater) {
    open_menu();
    tap("Canvas/Menu/Play");
    EXPECT_FALSE(active("Canvas/Menu"));
    EXPECT_TRUE(active("Canvas/loadingPanel"));
    EXPECT_EQ(frames_until_scene_changes(1.0), 6); // 6 frames of 1/60 s: 0.1 s
    EXPECT_EQ(world.scene_build_index(), 1);
    EXPECT_NE(world.find("gate"), nullptr);
}

TEST_F(MenuTest, StoreLoadsThePlaySceneAtOnceAndHomeTheMainMenu) {
    open_menu();
    tap("Canvas/Menu/Store");
    EXPECT_EQ(world.scene_build_index(), 1);

    world.load_scene_now("MainMenu");
    step();
    tap("Canvas/Menu/Options");
    tap("Canvas/option_panel/Home");
    EXPECT_EQ(world.scene_name(), "MainMenu");
    EXPECT_TRUE(object("Canvas/Menu").active_self()) << "a fresh menu";
}

TEST_F(MenuTest, TheBackKeyQuits) {
    open_menu();
    run_frames(3);
    EXPECT_FALSE(world.quit_requested());
    press_back();
    EXPECT_TRUE(world.quit_requested());
}

TEST_F(MenuTest, ExitQuits) {
    open_menu();
    tap("Canvas/Menu/Exit");
    EXPECT_TRUE(world.quit_requested());
}

TEST_F(MenuTest, AboutAndExtrasOpenAndClose) {
    open_menu();
    for (auto [open, panel] : {std::pair{"Canvas/Menu/About", "Canvas/about_panel"},
                               std::pair{"Canvas/Menu/Extras", "Canvas/extras_panel"}}) {
        EXPECT_FALSE(active(panel));
        tap(open);
        EXPECT_TRUE(active(panel));
        tap(std::string(panel) + "/Close");
        EXPECT_FALSE(active(panel));
    }
}

// The Extras grid reads from the side the UI reads from: 1 at the left and 6 at the right of the
// first row in English, the other way round in Arabic, and back again on a switch; so do the
// options' switches.
TEST_F(MenuTest, TheExtrasGridReadsFromTheRightInArabic) {
    auto centre_of = [&](const std::string& path) {
        const ScreenRect r = object(path).get_component<RectTransform>()->screen_rect(
            ui().screen_size(), ui().scale());
        return (r.min.x + r.max.x) / 2;
    };
    auto centre_x = [&](int n) {
        return centre_of("Canvas/extras_panel/scene_" + std::to_string(n));
    };
    struct Row {
        const char* language_button; // before opening the grid; null: the stored language
        bool first_at_right;
    };
    store.set_string(k_language.name, "EN");
    open_menu();
    for (Row row : {Row{nullptr, false}, Row{"Arabic", true}, Row{"Arabic", true},
                    Row{"English", false}, Row{"Arabic", true}}) {
        if (row.language_button) {
            tap("Canvas/Menu/Language");
            tap(std::string("Canvas/lang_panel/") + row.language_button);
        }
        tap("Canvas/Menu/Extras");
        const float middle = ui().screen_size().x / 2;
        EXPECT_EQ(centre_x(1) > middle, row.first_at_right) << row.language_button;
        EXPECT_EQ(centre_x(6) < middle, row.first_at_right);
        EXPECT_EQ(centre_x(1) > centre_x(2), row.first_at_right);
        EXPECT_NEAR(centre_x(1) + centre_x(6), 2 * middle, 1.0f) << "the grid stays centred";
        EXPECT_NEAR(centre_x(7), centre_x(1), 1.0f) << "rows start on the same side";
        tap("Canvas/extras_panel/Close");
        // A switch's caption is read before its box: at its right in Arabic.
        tap("Canvas/Menu/Options");
        EXPECT_EQ(centre_of(std::string(k_music) + "/caption") > centre_of(k_music),
                  row.first_at_right);
        tap("Canvas/option_panel/Back");
    }
    // Back to the menu with Arabic chosen, it starts out read from the right.
    world.load_scene("MainMenu");
    step();
    step();
    EXPECT_GT(centre_x(1), centre_x(6));
}

TEST_F(MenuTest, TheEmblemTurnsAboutItsUpAxisAt45DegreesASecond) {
    open_menu();
    const float from = object("emblem").local_euler_angles().y;
    run_frames(60);
    EXPECT_NEAR(object("emblem").local_euler_angles().y - from, 45.0f, 0.01f);
}

struct ModalCase {
    const char* open;  // the menu button that opens it
    const char* panel; // the modal panel
    const char* inner; // a control of the panel's own
};
void PrintTo(const ModalCase& c, std::ostream* os) {
    *os << c.panel;
}

class MenuModalTest : public MenuTest, public ::testing::WithParamInterface<ModalCase> {};

// A dialog over the menu is opaque and takes every tap behind it, by path or at a point: the
// menu's buttons under it (and beside it) do nothing, while its own controls still work.
TEST_P(MenuModalTest, APanelTakesEveryTapMeantForTheMenuBehindIt) {
    const ModalCase c = GetParam();
    open_menu();
    tap(c.open);
    ASSERT_TRUE(active(c.panel));
    const Panel& panel = *object(c.panel).get_component<Panel>();
    EXPECT_EQ(panel.color().w, 1.0f);
    EXPECT_TRUE(panel.modal());
    // Exit lies beside every panel, Play under each (clear of the panel's own controls).
    for (const char* covered : {"Canvas/Menu/Exit", "Canvas/Menu/Play"}) {
        if (!object("Canvas/Menu").active_self()) break; // Options hides the menu itself
        EXPECT_FALSE(ui().tap(object(covered))) << covered;
        EXPECT_FALSE(ui().tap(object("Canvas/Menu/About")));
        const ScreenRect r = object(covered).get_component<RectTransform>()->screen_rect(
            ui().screen_size(), ui().scale());
        EXPECT_FALSE(ui().tap_at((r.min + r.max) * 0.5f)) << covered;
        step();
    }
    EXPECT_FALSE(ui().tap_at({2.0f, 2.0f})); // the dimmed corner
    run_seconds(1.0);
    EXPECT_EQ(world.scene_name(), "MainMenu");
    EXPECT_FALSE(world.quit_requested());
    EXPECT_FALSE(object("Canvas/loadingPanel").active_self());
    EXPECT_TRUE(active(c.panel));
    // The backdrop is drawn right behind the panel, over the whole screen.
    std::vector<UiDrawItem> items;
    ui().collect_draw_list(items);
    auto at = std::find_if(items.begin(), items.end(),
                           [&](const UiDrawItem& i) { return i.object == &object(c.panel); });
    ASSERT_NE(at, items.end());
    EXPECT_EQ(at->sprite, k_modal_backdrop_sprite);
    EXPECT_EQ(at->rect.max, ui().screen_size());
    tap(c.inner);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, MenuModalTest,
    ::testing::Values(
        ModalCase{"Canvas/Menu/Language", "Canvas/lang_panel", "Canvas/lang_panel/English"},
        ModalCase{"Canvas/Menu/About", "Canvas/about_panel", "Canvas/about_panel/Close"},
        ModalCase{"Canvas/Menu/Extras", "Canvas/extras_panel", "Canvas/extras_panel/Close"},
        ModalCase{"Canvas/Menu/Options", "Canvas/option_panel", "Canvas/option_panel/Back"}));

} // namespace
} // namespace toni
