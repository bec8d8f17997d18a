/*
 * Loads the shipped scenes and checks the visible parts that mission logic would not miss if they
 * were gone. Most tests open a scene, find objects by path, tag or component, and compare their
 * settings; the ones about motion also run the world for a while and compare before with after.
 * The fixture's helpers do the shared lookups, and the top bar test runs once per mission scene.
 */
#include "game/frontend/Rotator.h"
#include "game/frontend/SimpleLoading.h"
#include "game/frontend/loadingbar.h"
#include "game/frontend/loadingcolorful.h"
#include "game/frontend/rotatetotate.h"
#include "game/missions/traffic_light.h"
#include "platform/animation/animator.h"
#include "platform/core/appearance.h"
#include "platform/core/assets.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "tests/missions/mission_world.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace toni {
namespace {

// What each scene shows besides its behaviours: the loading indicators, the HUD's icons, the
// turning pickups and decorations, and the shapes the figures stand on.
class SceneContentsTest : public testing::MissionWorld {
protected:
    void open(const char* scene) { start_scene(scene); }
    // Looks at direct children only and returns the first image, or null when there is none, so
    // callers assert on the result before reading its sprite.
    const Image* image_child(const SceneObject& o) const {
        for (const SceneObject* c : o.children())
            if (const Image* image = c->get_component<Image>()) return image;
        return nullptr;
    }
    // The loading panel's bar fills at 0.5 a second and its ring turns at 200 degrees a second,
    // `turn_sign` 1 counter-clockwise.
    template <class Bar, class Spinner>
    void expect_indicators(const char* bar_sprite, float turn_sign) {
        // Bar and spinner are found by their behaviour types, not by name, so the same check
        // serves both loading panels. A missing one stays null and the asserts below stop the
        // helper before it is dereferenced.
        const SceneObject* bar = nullptr;
        const SceneObject* spinner = nullptr;
        for (const SceneObject* c : manager().loading_panel->children()) {
            if (c->get_component<Bar>()) bar = c;
            if (c->get_component<Spinner>()) spinner = c;
        }
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(bar->get_component<Bar>()->speed, 0.5f);
        EXPECT_EQ(bar->get_component<Image>()->sprite(), bar_sprite);
        EXPECT_EQ(spinner->get_component<Spinner>()->rotateSpeed, 200.0f);
        // Opening the scene has already run a frame, so the ring may have turned; only the change
        // from this angle is measured.
        const float turned = spinner->get_component<RectTransform>()->rotation();
        run_seconds(0.5);
        // 0.5 s at 0.5 a second fills 0.25. The tolerance leaves room for the frame already run by
        // opening the scene.
        EXPECT_NEAR(bar->get_component<Image>()->fill_amount(), 0.25f, 0.02f);
        // 200 degrees a second for 0.5 s is 100 degrees. A clockwise ring changes by -100, and
        // times a turn_sign of -1 that is 100 again, so a ring turning the wrong way gives -100
        // and fails.
        EXPECT_NEAR((spinner->get_component<RectTransform>()->rotation() - turned) * turn_sign,
                    100.0f, 4.0f);
    }
    // A solid box is what a scene's static shapes are drawn from.
    const BoxCollider* solid_box(const std::string& path) const {
        // A missing box or a trigger is reported here with its path, but the pointer is still
        // returned, so a caller that reads the box must check it for null itself.
        const BoxCollider* box = object(path).get_component<BoxCollider>();
        EXPECT_TRUE(box && !box->is_trigger) << path;
        return box;
    }
};

// The city's fills the plain bar and turns its ring clockwise; the second mission scene's fills
// the colourful bar and turns the other way.
TEST_F(SceneContentsTest, TheCitysLoadingPanelShowsItsIndicators) {
    open("1");
    expect_indicators<loadingbar, SimpleLoading>("loading_bar", -1.0f);
}

TEST_F(SceneContentsTest, TheSecondMissionScenesLoadingPanelShowsItsIndicators) {
    open("14");
    expect_indicators<loadingcolorful, rotatetotate>("loading_colorful", 1.0f);
}

TEST_F(SceneContentsTest, EveryPickupTurnsAboutItsUpright) {
    open("1");
    int pickups = 0;
    for (SceneObject* o : world.all_objects())
        for (const char* tag : {"coin", "jar", "lamp", "skull"})
            if (o->compare_tag(tag)) {
                ++pickups;
                const Rotator* r = o->get_component<Rotator>();
                ASSERT_NE(r, nullptr) << o->name();
                EXPECT_EQ(r->direction, Vec3(0, 1, 0)) << o->name();
                EXPECT_EQ(r->speed, 90.0f) << o->name();
            }
    // Without a minimum count the loop would pass on a scene where no object carries any of the
    // four tags.
    EXPECT_GT(pickups, 10);
}

// The three mission scenes share one top bar: money and heart with their icons, one pause
// button showing the pause icon.
class HudContentsTest : public SceneContentsTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(HudContentsTest, TheTopBarShowsItsIconsAndOnePauseButton) {
    open(GetParam());
    const SceneObject& top = object("Canvas/top_panel");
    // The children are read by position below: money first, heart second, pause last. Reordering
    // the bar breaks the test even if every icon is present.
    ASSERT_EQ(top.child_count(), 3);
    ASSERT_NE(image_child(*top.child(0)), nullptr);
    EXPECT_EQ(image_child(*top.child(0))->sprite(), "coin");
    ASSERT_NE(image_child(*top.child(1)), nullptr);
    EXPECT_EQ(image_child(*top.child(1))->sprite(), "heart");
    ASSERT_NE(image_child(*top.child(2)), nullptr);
    EXPECT_EQ(image_child(*top.child(2))->sprite(), "icon_pause");
    // Counts over the whole world, so a second pause button outside the top bar fails too.
    EXPECT_EQ(count_named("pause_button"), 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, HudContentsTest, ::testing::Values("1", "14", "2"),
                         [](const auto& info) {
                             // The names replace the bare parameter index in the test's name. They
                             // must be unique and hold only letters, digits or underscores.
                             return std::string(info.param) == "1"    ? "City"
                                    : std::string(info.param) == "14" ? "Mission2"
                                                                      : "Guards";
                         });

TEST_F(SceneContentsTest, TurningDecorationsAndEmblemsHaveAShape) {
    open("MainMenu");
    EXPECT_NE(object("emblem").get_component<Rotator>(), nullptr);
    const Appearance* emblem = object("emblem").get_component<Appearance>();
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->model, "coin");
    for (int n = 7; n <= 13; ++n) {
        // Adds the scene number to any failure below, since the object is called "decoration" in
        // each of these scenes.
        SCOPED_TRACE(n);
        open(std::to_string(n).c_str());
        EXPECT_NE(object("decoration").get_component<Rotator>(), nullptr);
        const Appearance* look = object("decoration").get_component<Appearance>();
        ASSERT_NE(look, nullptr);
        EXPECT_FALSE(look->model.empty());
    }
}

TEST_F(SceneContentsTest, TheLoaderTestsFigureAndGateHaveShapes) {
    open("6");
    const Animator* figure = object("toni_figure").get_component<Animator>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->controller_name, "player");
    // The gate is three separate boxes, and each must exist and be solid.
    for (const char* part : {"gate_model/post_left", "gate_model/post_right", "gate_model/lintel"})
        EXPECT_NE(solid_box(part), nullptr);
}

TEST_F(SceneContentsTest, TheDancersStandOnTheStage) {
    open("3");
    const BoxCollider* stage = solid_box("stage");
    ASSERT_NE(stage, nullptr);
    // The collider's centre is an offset from the object, so the two are added; this holds for a
    // stage with no rotation or scale.
    const Vec3 centre = object("stage").position() + stage->center;
    const Vec3 half = stage->size * 0.5f;
    // The top face must lie at y = 0, the height of the dancers' feet. A box 0.2 m thick, for
    // example, needs its centre at y = -0.1.
    EXPECT_NEAR(centre.y + half.y, 0.0f, 1e-4f);
    for (int k = 1; k <= 4; ++k) {
        const Vec3 feet = object("dancer_" + std::to_string(k)).position();
        EXPECT_NEAR(feet.y, 0.0f, 1e-4f);
        // Measured from the stage's centre, so the feet must be strictly inside its edges on both
        // axes.
        EXPECT_LT(std::abs(feet.x - centre.x), half.x);
        EXPECT_LT(std::abs(feet.z - centre.z), half.z);
    }
}

// Every model the mission scenes name is shipped; the city's traffic lights show one lamp at a
// time, each another one ten seconds on.
TEST_F(SceneContentsTest, TheCitysModelsAreShippedAndItsTrafficLightsChange) {
    for (const char* scene : {"1", "14", "2"}) {
        open(scene);
        for (const SceneObject* o : world.all_objects())
            if (const Appearance* look = o->get_component<Appearance>()) {
                const std::string& m = look->model;
                // These four names are not looked up as files. Any other name must have one:
                // "coin" needs models/coin.glb.
                if (m == "figure" || m == "car" || m == "road" || m == "none") continue;
                EXPECT_TRUE(std::filesystem::exists(asset_path("models/" + m + ".glb")))
                    << scene << ": " << o->name() << ": " << m;
            }
    }
    // The loop above ended in another scene, so the city is loaded again.
    open("1");
    run_seconds(1);
    const auto lit = [](const TrafficLight& light) {
        // Joins the names of all lit lamps. None lit gives an empty string and two give something
        // like "redgreen", so neither matches a single colour below.
        std::string shown;
        for (const char* lamp : {"red", "amber", "green"})
            if (light.object().find_child(lamp)->active_self()) shown += lamp;
        return shown;
    };
    // Holds pointers into the loaded scene, so no other scene may be opened before the last
    // comparison.
    std::vector<std::pair<const TrafficLight*, std::string>> lights;
    for (const SceneObject* o : world.all_objects())
        if (const auto* light = o->get_component<TrafficLight>()) {
            const std::string shown = lit(*light);
            EXPECT_TRUE(shown == "red" || shown == "amber" || shown == "green") << o->name();
            lights.emplace_back(light, shown);
        }
    EXPECT_GE(lights.size(), 20u);
    // Ten seconds is half of the 20 s cycle of 8 s green, 2 s amber and 10 s red. A light 3 s in
    // goes from green to red at 13 s, and one at 15 s goes from red to green at 25 s, which is 5 s
    // into the next cycle. No starting point lands on its own colour again.
    run_seconds(10);
    for (const auto& [light, before] : lights) EXPECT_NE(lit(*light), before);
}

} // namespace
} // namespace toni
