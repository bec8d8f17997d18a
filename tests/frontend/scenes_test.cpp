/*
 * Loads the front end's scenes from the build table and checks them as a player would meet them.
 * The parameterised tests open each listed scene, let it run and ask its controls whether their
 * bindings resolve. The navigation tests then move between scenes through the buttons and compare
 * screen rectangles, so that no button covers another and nothing lies under the ad banner. Some
 * tests load at once, while the layout tests queue the load and step twice before they measure.
 */
#include "platform/ads/ad_provider.h"
#include "platform/core/assets.h"
#include "platform/core/scene_file.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "tests/frontend/menu_world.h"

#include <string>
#include <utility>
#include <vector>

namespace toni {
namespace {

struct SceneCase {
    const char* key; // build index or name
    const char* file;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SceneCase. Without it, failures would print the raw bytes of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.file;
}

// The front end's scene files, as the build table lists them.
const SceneCase k_scenes[] = {
    {"MainMenu", "main_menu.json"}, {"3", "dance.json"},       {"4", "car_test.json"},
    {"5", "online.json"},           {"6", "loader_test.json"}, {"7", "small_07.json"},
    {"8", "small_08.json"},         {"9", "small_09.json"},    {"10", "small_10.json"},
    {"11", "small_11.json"},        {"12", "small_12.json"},   {"13", "small_13.json"},
};

class SceneFileTest : public testing::MenuWorld, public ::testing::WithParamInterface<SceneCase> {
protected:
    void open() {
        world.load_scene_now(GetParam().key);
        step();
    }
};

TEST_P(SceneFileTest, LoadsFromTheBuildTableAndRunsWithoutAnError) {
    EXPECT_EQ(BuildTable::shared().file_for(GetParam().key),
              asset_path(std::string("scenes/") + GetParam().file));
    // An exception from the load ends this test here, before frames are run on a scene that is not
    // there.
    ASSERT_NO_THROW(open());
    run_frames(30);
    // Goes through all the lines logged so far, so errors from the load count as well as those
    // from the 30 frames.
    for (const LogLine& line : log) EXPECT_NE(line.level, LogLevel::error) << line.text;
}

TEST_P(SceneFileTest, EveryButtonAndToggleReachesItsOperation) {
    open();
    int controls = 0;
    for (SceneObject* o : world.all_objects())
        for (Selectable* s : o->get_components<Selectable>()) {
            ++controls;
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(s->binding_problems().empty()) << s->binding_problems().front();
        }
    // Keeps the test from passing on a scene in which no control was found.
    EXPECT_GT(controls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, SceneFileTest, ::testing::ValuesIn(k_scenes), [](const auto& info) {
        // Cuts the name at the dot, "main_menu.json" to "main_menu", because a dot is not allowed
        // in a test name.
        return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
    });

class NavigationTest : public testing::MenuWorld {
protected:
    void open_extras() {
        world.load_scene_now("MainMenu");
        step();
        tap("Canvas/Menu/Extras");
    }
};

// Every build index the table holds is one button away from the main menu's extras panel.
TEST_F(NavigationTest, TheExtrasButtonsLoadTheirBuildIndex) {
    int loaded = 0;
    for (int n = 1; n <= 14; ++n) {
        // Gaps in the numbering are skipped, so the range can reach past the last scene.
        if (BuildTable::shared().file_for(std::to_string(n)).empty()) continue;
        // The previous round left the main menu, so it is loaded and its panel opened anew for
        // each index.
        open_extras();
        tap("Canvas/extras_panel/scene_" + std::to_string(n));
        EXPECT_EQ(world.scene_build_index(), n);
        ++loaded;
    }
    // Guards against an almost empty table, which would skip nearly every round. The indices 3 to
    // 13 listed above already make eleven.
    EXPECT_GE(loaded, 11);
}

TEST_F(NavigationTest, EveryOtherSceneHasABackButtonToTheMainMenu) {
    for (const SceneCase& c : k_scenes) {
        if (std::string(c.key) == "MainMenu") continue;
        world.load_scene_now(c.key);
        step();
        // The tap's own frame is enough for the scene change, as the name is compared right after
        // it.
        tap("Canvas/Back");
        EXPECT_EQ(world.scene_name(), "MainMenu") << c.file;
    }
}

// The active buttons under `object`, with their places on screen.
void collect_buttons(const SceneObject& object,
                     std::vector<std::pair<std::string, ScreenRect>>& out, const UiSystem& ui) {
    // An inactive object ends the walk for everything below it, since its children are not shown
    // either.
    if (!object.active_in_hierarchy()) return;
    // A button is expected to carry a RectTransform too; the pointer is used without a test.
    if (object.get_component<Button>())
        out.emplace_back(object.name(), object.get_component<RectTransform>()->screen_rect(
                                            ui.screen_size(), ui.scale()));
    for (const SceneObject* child : object.children()) collect_buttons(*child, out, ui);
}

// In Arabic the small scenes read from the right: their Back button stands at the top right,
// and the dance scene's Next at the left of Previous.
TEST_F(NavigationTest, InArabicBackIsAtTheRightAndNextAtTheLeft) {
    auto centre_x = [&](const char* path) {
        const ScreenRect r = world.find(path)->get_component<RectTransform>()->screen_rect(
            ui().screen_size(), ui().scale());
        return (r.min.x + r.max.x) / 2;
    };
    for (bool arabic : {false, true})
        for (const SceneCase& c : k_scenes) {
            if (std::string(c.key) == "MainMenu") continue;
            // Set before the load is asked for, so the new scene is laid out in this direction
            // from its start.
            ui().set_right_to_left(arabic);
            world.load_scene(c.key); // the last scene goes first
            step();
            step();
            // Comparing with the flag checks both directions in one line: on a screen 1280 wide, a
            // centre at 1200 gives true and is right for Arabic alone.
            EXPECT_EQ(centre_x("Canvas/Back") > ui().screen_size().x / 2, arabic) << c.file;
            // No button hides another, either way round.
            std::vector<std::pair<std::string, ScreenRect>> buttons;
            collect_buttons(*world.find("Canvas"), buttons, ui());
            // Starting j after i takes each pair once and does not compare a button with itself.
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    const ScreenRect &a = buttons[i].second, &b = buttons[j].second;
                    // Two rectangles overlap when, on both axes, each begins before the other
                    // ends. The comparisons are strict, so buttons that share an edge pass: with a
                    // ending at x 100 and b beginning there, 100 < 100 is false.
                    EXPECT_FALSE(a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y &&
                                 b.min.y < a.max.y)
                        << c.file << ": " << buttons[i].first << " and " << buttons[j].first;
                }
            if (std::string(c.key) == "3") {
                EXPECT_EQ(centre_x("Canvas/Next") < centre_x("Canvas/Previous"), arabic);
            }
        }
}

// The scenes that show ads keep their texts and buttons out from under the banner the ad
// network docks at the top edge.
TEST_F(NavigationTest, NothingShownLiesUnderTheAdBanner) {
    for (const char* key : {"MainMenu", "3", "5"}) {
        world.load_scene(key);
        step();
        step();
        const Vec2 screen = ui().screen_size();
        // The factor (1, 2) undoes the halving for the height, so half.x is half the banner's
        // width but half.y its full height. For a 320 by 50 banner at scale 1 on a 1280 by 720
        // screen, half is (160, 50) and the area runs from (480, 670) to (800, 720), with y
        // growing upwards.
        const Vec2 half = 0.5f * ui().scale() *
                          Vec2(k_standard_banner.width, k_standard_banner.height) * Vec2(1, 2);
        const Vec2 lo(screen.x / 2 - half.x, screen.y - half.y),
            hi(screen.x / 2 + half.x, screen.y);
        std::vector<std::pair<std::string, ScreenRect>> shown;
        collect_buttons(*world.find("Canvas"), shown, ui());
        // And every text shown that is not a button's caption.
        auto texts = [&](auto& self, const SceneObject& o) -> void {
            // Stopping at a button leaves out its caption as well; the button's own rectangle is
            // in the list already.
            if (!o.active_in_hierarchy() || o.get_component<Button>()) return;
            // An empty label draws nothing, so it may lie anywhere.
            if (auto* t = o.get_component<Text>(); t && !t->text().empty())
                shown.emplace_back(
                    o.name(), o.get_component<RectTransform>()->screen_rect(screen, ui().scale()));
            for (const SceneObject* child : o.children()) self(self, *child);
        };
        texts(texts, *world.find("Canvas"));
        for (const auto& [name, r] : shown)
            EXPECT_FALSE(r.min.x < hi.x && lo.x < r.max.x && r.min.y < hi.y && lo.y < r.max.y)
                << key << ": " << name;
    }
}

TEST_F(NavigationTest, TheSmallScenesQuitAndTurnTheirDecoration) {
    world.load_scene_now("7");
    step();
    const float from = object("decoration").local_euler_angles().y;
    run_frames(60);
    // Sixty frames are one second, so this fixes the turn at 45 degrees a second. It is a plain
    // difference, which holds as long as the angle does not wrap around in that second.
    EXPECT_NEAR(object("decoration").local_euler_angles().y - from, 45.0f, 0.01f);
    tap("Canvas/Quit");
    EXPECT_TRUE(world.quit_requested());
}

TEST_F(NavigationTest, TheLoaderTestBringsInTheFigureAndTheGate) {
    world.load_scene_now("6");
    step();
    EXPECT_FALSE(object("toni_figure").active_self());
    EXPECT_FALSE(object("gate_model").active_self());
    tap("Canvas/Load Toni");
    EXPECT_TRUE(object("toni_figure").active_self());
    // Checked between the two taps, to show that each button brings in its own object and not
    // both.
    EXPECT_FALSE(object("gate_model").active_self());
    tap("Canvas/Load Gate");
    EXPECT_TRUE(object("gate_model").active_self());
}

} // namespace
} // namespace toni
