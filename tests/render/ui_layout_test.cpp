#include "game/register_game_types.h"
#include "game/state/game_state.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/render/minimap.h"
#include "platform/runtime/services.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni::testing {
namespace {

// A control on screen: its name and its box, in UI pixels from the bottom-left corner.
struct Placed {
    std::string name;
    Vec2 min, max;
};

bool overlap(const Placed& a, const Placed& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The HUD of the play scenes, headless: at each screen shape, walking and driving, every
// control the player can press (and the minimap, the log message's plate and the slot panels
// beside them) lies on screen and clear of the others and of the player.
class HudLayout : public TestWorld, public ::testing::WithParamInterface<const char*> {
protected:
    HudLayout() {
        install_services(world);
        register_game_types();
        reset_game_state();
    }

    // The active controls under `root`: buttons, touch buttons and the joystick.
    void collect(SceneObject& object, std::vector<Placed>& out) {
        if (!object.active_in_hierarchy()) return;
        UiSystem& ui = *world.system<UiSystem>();
        const bool control = object.get_component<Button>() ||
                             object.get_component<TouchButton>() ||
                             object.get_component<VirtualJoystick>();
        if (control) {
            const ScreenRect r =
                object.get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale());
            out.push_back({object.name(), r.min, r.max});
            return; // its icon is part of it
        }
        for (SceneObject* child : object.children()) collect(*child, out);
    }

    void check(const std::string& scene, Vec2 screen, bool mirrored) {
        UiSystem& ui = *world.system<UiSystem>();
        ui.set_screen_size(screen);
        SceneObject* canvas = world.find("Canvas");
        ASSERT_NE(canvas, nullptr);
        const bool drives = canvas->find_child("driving_controls") != nullptr;
        for (bool driving : {false, true}) {
            if (driving && !drives) continue; // the guard scene has no cars
            SCOPED_TRACE(::testing::Message() << scene << " at " << screen.x << " x " << screen.y
                                              << (driving ? ", driving" : ", walking")
                                              << (mirrored ? ", mirrored" : ""));
            for (const char* walking : {"walk_controls", "joystick"})
                if (SceneObject* o = canvas->find_child(walking)) o->set_active(!driving);
            if (SceneObject* o = canvas->find_child("driving_controls")) o->set_active(driving);
            std::vector<Placed> placed;
            collect(*canvas->find_child("top_panel"), placed);
            for (const char* part : {"walk_controls", "joystick", "driving_controls", "Back"})
                if (SceneObject* o = canvas->find_child(part)) collect(*o, placed);
            ASSERT_GE(placed.size(), 4u);
            // A log message on its plate and the slot panels are laid out clear of them too.
            for (const char* shown : {"txt_Log", "bag_panel", "pickup_panel"})
                if (SceneObject* o = canvas->find_child(shown)) {
                    o->set_active(true);
                    const ScreenRect r = o->get_component<RectTransform>()->screen_rect(
                        ui.screen_size(), ui.scale());
                    placed.push_back({shown, r.min, r.max});
                }
            // The objective line, drawn over the HUD just under the top panel, and the player,
            // whom the riding cameras hold in the middle of the screen: a message covers neither.
            const float k = ui_scale(screen);
            placed.push_back({"objective line",
                              {0.5f * screen.x - 200.0f * k, screen.y - 110.0f * k},
                              {0.5f * screen.x + 200.0f * k, screen.y - 66.0f * k}});
            placed.push_back({"player",
                              {0.5f * screen.x - 60.0f * k, 0.3f * screen.y},
                              {0.5f * screen.x + 60.0f * k, 0.56f * screen.y}});
            Vec2 top_left, bottom_right; // the minimap, from the top-left corner
            Minimap::screen_box(screen, mirrored, top_left, bottom_right);
            placed.push_back({"minimap",
                              {top_left.x, screen.y - bottom_right.y},
                              {bottom_right.x, screen.y - top_left.y}});
            for (size_t i = 0; i < placed.size(); ++i) {
                const Placed& a = placed[i];
                EXPECT_TRUE(a.min.x >= 0 && a.min.y >= 0 && a.max.x <= screen.x &&
                            a.max.y <= screen.y)
                    << a.name << " leaves the screen";
                for (size_t j = i + 1; j < placed.size(); ++j)
                    EXPECT_FALSE(overlap(a, placed[j])) << a.name << " and " << placed[j].name;
            }
        }
    }
};

// On a phone held sideways (844 x 390 CSS pixels) every control of the HUD, walking and
// driving, is a fingertip's size to hit: 44 pixels or more across, its tap margin counted.
TEST_P(HudLayout, EveryControlIsAFingerWideOnAPhone) {
    world.load_scene_now(GetParam());
    step();
    UiSystem& ui = *world.system<UiSystem>();
    ui.set_screen_size({844, 390});
    SceneObject* canvas = world.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    for (const char* part : {"walk_controls", "joystick", "driving_controls", "Back", "top_panel"})
        if (SceneObject* o = canvas->find_child(part)) {
            o->set_active(true);
            std::vector<Placed> placed;
            collect(*o, placed);
            for (const Placed& p : placed) {
                float margin = 0;
                const SceneObject* control = o->name() == p.name ? o : o->find_child(p.name);
                ASSERT_NE(control, nullptr) << p.name;
                for (auto& c : control->components())
                    if (auto* g = dynamic_cast<const Graphic*>(c.get())) margin = g->tap_margin();
                const Vec2 size = p.max - p.min + Vec2(2 * margin * ui.scale());
                EXPECT_GE(std::min(size.x, size.y), 44.0f) << part << "/" << p.name;
            }
        }
}

// One scene a world: a scene loaded beside another would leave the first one's canvas in it.
// From 4:3 to 21:9, a phone on its side (2400 x 1080), and held upright, where the UI scales by
// the width.
TEST_P(HudLayout, NoTwoControlsOverlapAndAllStayOnScreenAtEveryShape) {
    const Vec2 shapes[] = {{960, 720},   {1280, 720},  {1560, 720}, {1680, 720},
                           {2400, 1080}, {1080, 2400}, {432, 960},  {720, 720}};
    world.load_scene_now(GetParam());
    step();
    for (bool mirrored : {false, true})
        for (Vec2 shape : shapes) check(GetParam(), shape, mirrored);
}

INSTANTIATE_TEST_SUITE_P(PlayScenes, HudLayout, ::testing::Values("1", "2", "14"));

} // namespace
} // namespace toni::testing
