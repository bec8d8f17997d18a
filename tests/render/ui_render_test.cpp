#include "platform/render/ui_renderer.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/render/support/render_world.h"
#include "tests/support/allocation_count.h"

#include <gtest/gtest.h>

namespace toni::testing {
namespace {

// Pixel boxes [x0, x1) x [y0, y1), top row 0, as read back.
struct Box {
    int x0, y0, x1, y1;
};

// The test world's window, whose renderer draws the UI pass over the scene; checks read the
// pixels.
class UiRenderTest : public RenderWorld {
protected:
    static int area(Box b) { return (b.x1 - b.x0) * (b.y1 - b.y0); }
    // Bright pixels (text ink on a dark backdrop).
    static int ink(const Pixels& p, Box b) {
        return count_pixels(p, b.x0, b.y0, b.x1, b.y1,
                            [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; });
    }
    // Dark pixels (the HUD's backdrops over a daylit city).
    static int dark(const Pixels& p, Box b) {
        return count_pixels(p, b.x0, b.y0, b.x1, b.y1,
                            [](Rgb c) { return c.r < 110 && c.g < 110 && c.b < 120; });
    }

    // A UI element of `size` pixels with its centre `at` pixels from the screen's bottom-left.
    SceneObject& element(const char* name, Vec2 at, Vec2 size) {
        SceneObject& o = world.create_object(name);
        auto& rect = o.add_component<RectTransform>();
        rect.set_anchors(Vec2(0.0f), Vec2(0.0f));
        rect.set_anchored_position(at);
        rect.set_size(size);
        return o;
    }
};

// "Find the stolen drug bag in the city, then take it back to the base quickly".
const char* const k_arabic = "ابحث عن حقيبة مخدرات مسروقة في المدينة ثم عد بها إلى القاعدة بسرعة";

TEST_F(UiRenderTest, LabelsWrapAlignAndFillsSweepOnScreen) {
    ASSERT_TRUE(renderer);
    element("backdrop", {640, 360}, {1280, 720})
        .add_component<Panel>()
        .set_color(Color(0.05f, 0.05f, 0.08f, 1));
    // An Arabic title wrapped from its source inside 420 pixels, right-aligned at the top.
    SceneObject& ar = element("title_ar", {400, 560}, {420, 200});
    Text& ar_text = ar.add_component<Text>();
    ar_text.set_font_size(36);
    ar_text.set_color(Color(1.0f));
    ar_text.set_alignment(TextAlignment::upper_right);
    ar.add_component<ArabicText>().set_source_text(k_arabic);
    SceneObject& en = element("title_en", {400, 300}, {700, 60});
    Text& en_text = en.add_component<Text>();
    en_text.set_text("Mission 1: find the stolen bag");
    en_text.set_font_size(40);
    en_text.set_color(Color(1.0f));
    // A loading ring half full, clockwise from the top: its right half on screen.
    Image& ring = element("ring", {1000, 360}, {200, 200}).add_component<Image>();
    ring.set_sprite("loading_ring");
    ring.set_fill(FillMethod::radial360, FillOrigin::top, true);
    ring.set_fill_amount(0.5f);
    // A bar filled a quarter from the left.
    Image& bar = element("bar", {1000, 120}, {400, 40}).add_component<Image>();
    bar.set_sprite("white");
    bar.set_fill(FillMethod::horizontal, FillOrigin::left);
    bar.set_fill_amount(0.25f);
    step(); // the shaping component writes the label

    const Pixels s = shoot("ui_labels_and_fills");
    ASSERT_FALSE(s.rgba.empty());
    // Rows of the title box, 36-pixel lines from the top (y 60..260 on screen).
    const int line_ink_0 = ink(s, {190, 60, 610, 96});
    const int line_ink_1 = ink(s, {190, 96, 610, 132});
    const int line_ink_2 = ink(s, {190, 132, 610, 168});
    EXPECT_GT(line_ink_0, 300);
    EXPECT_GT(line_ink_1, 300) << "the sentence is wrapped";
    EXPECT_GT(line_ink_2, 300);
    EXPECT_EQ(ink(s, {0, 60, 188, 260}), 0) << "nothing leaves the box";
    // Right-aligned: the first line reaches the right edge of the box.
    EXPECT_GT(ink(s, {570, 60, 610, 96}), 20);
    EXPECT_GT(ink(s, {60, 395, 740, 445}), 800) << "the English title";

    const Color ring_colour(0.3f, 0.75f, 1.0f, 1.0f);
    auto ring_pixels = [&](Box b) {
        return count_pixels(s, b.x0, b.y0, b.x1, b.y1,
                            [&](Rgb c) { return same_hue(c, ring_colour); });
    };
    EXPECT_GT(ring_pixels({1005, 260, 1100, 460}), 1500);
    EXPECT_EQ(ring_pixels({900, 260, 995, 460}), 0);
    // The bar: its left quarter only.
    EXPECT_GT(ink(s, {802, 582, 898, 618}), 96 * 36 * 9 / 10);
    EXPECT_EQ(ink(s, {902, 582, 1198, 618}), 0);
}

TEST_F(UiRenderTest, TheCityShowsItsMissionTitleThenTheHudAndMinimap) {
    ASSERT_TRUE(renderer);
    start_scene("1");
    run_game_seconds(2.0); // the loading screen has given way to the mission's title panel
    const Pixels title = shoot("ui_city_mission_title");
    ASSERT_FALSE(title.rgba.empty());
    // The title panel (900 x 360 in the middle): "Mission 1" on top, the mission's Arabic
    // text in its lower part, white on the dark backdrop.
    EXPECT_GT(ink(title, {240, 200, 1040, 280}), 500);
    EXPECT_GT(ink(title, {240, 440, 1040, 500}), 300);

    run_game_seconds(7.0); // play has begun: HUD, controls and the map
    const Pixels hud = shoot("ui_city_hud");
    ASSERT_FALSE(hud.rgba.empty());
    // With no language stored the game is in Arabic: the HUD reads from the right, so the map
    // sits top left, and money and health are on the right.
    const Box top_panel{450, 4, 1150, 60}, minimap{22, 86, 190, 254};
    EXPECT_GT(dark(hud, top_panel), area(top_panel) * 9 / 10);
    EXPECT_GT(dark(hud, minimap), area(minimap) * 6 / 10);
    const Color marker(0.35f, 0.75f, 1.0f, 1.0f); // the player at the map's centre
    EXPECT_GT(count_pixels(hud, 96, 160, 116, 180, [&](Rgb c) { return same_hue(c, marker); }), 20);
    EXPECT_GT(ink(hud, {140, 520, 200, 580}), 60 * 60 * 8 / 10) << "the joystick's knob";
    // Money "0" and health "100" in the top panel's labels.
    EXPECT_GT(ink(hud, {1080, 8, 1240, 56}), 30);
    EXPECT_GT(ink(hud, {860, 8, 1020, 56}), 60);
    EXPECT_EQ(ink(hud, {260, 8, 420, 56}), 0) << "nothing left where English puts health";

    // F3: the frame rate under the top panel, the soldiers' sight rays and agents' paths.
    renderer->ui().toggle_debug_overlay();
    const Pixels debug = shoot("ui_city_debug_overlay");
    EXPECT_GT(ink(debug, {8, 70, 200, 100}), 50);

    // A steady frame allocates nothing of ours.
    const FrameView& view = renderer->render(world, frame_time);
    EXPECT_EQ(allocations_during([&] { renderer->ui().draw(world, view); }), 0);
    renderer->present();
}

// A player who chose English reads the mission's text in English, on the panel's English line
// (above the Arabic one, which stays empty).
TEST_F(UiRenderTest, TheMissionTitleInEnglish) {
    ASSERT_TRUE(renderer);
    store.set_string("Language", "EN");
    start_scene("1");
    run_game_seconds(2.0);
    const Pixels title = shoot("ui_city_mission_title_en");
    ASSERT_FALSE(title.rgba.empty());
    EXPECT_GT(ink(title, {240, 200, 1040, 280}), 500);
    EXPECT_GT(ink(title, {240, 320, 1040, 380}), 300);
    EXPECT_LT(ink(title, {240, 440, 1040, 500}), 20);
}

// A log message sits on a dark plate above the joystick and the buttons, its text inside it
// (in English, with the HUD read from the left).
TEST_F(UiRenderTest, ALogMessageIsReadableOnItsPlateClearOfTheControls) {
    ASSERT_TRUE(renderer);
    store.set_string("Language", "EN");
    start_scene("1");
    run_game_seconds(9.0);
    SceneObject& log = *world.find("Canvas")->find_child("txt_Log");
    log.set_active(true);
    log.get_component<Text>()->set_text("Oooh ! don't touch skulls again it contains Voodoo");
    const Pixels p = shoot("ui_log_message");
    ASSERT_FALSE(p.rgba.empty());
    const UiSystem& ui = *world.system<UiSystem>();
    const ScreenRect r =
        log.get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale());
    const Box plate{static_cast<int>(r.min.x) + 6, k_height - static_cast<int>(r.max.y) + 6,
                    static_cast<int>(r.max.x) - 6, k_height - static_cast<int>(r.min.y) - 6};
    auto yellow = [](Rgb c) { return c.r > 200 && c.g > 180 && c.b < 170; };
    const int text = count_pixels(p, plate.x0, plate.y0, plate.x1, plate.y1, yellow);
    EXPECT_GT(text, 400) << "the message's ink";
    EXPECT_GT(dark(p, plate) + text, area(plate) * 9 / 10) << "on a dark plate";
    // Nothing of it spills over the joystick (bottom left) or the buttons (bottom right), and
    // it stays above the player, whose yellow shirt shows in full under it.
    EXPECT_EQ(count_pixels(p, 0, k_height - 290, 300, k_height, yellow), 0);
    EXPECT_EQ(count_pixels(p, 900, k_height - 290, k_width, k_height, yellow), 0);
    EXPECT_LT(plate.y1, k_height - 290) << "above the controls";
    EXPECT_LT(plate.y1, k_height * 43 / 100) << "above the player's head";
    EXPECT_GT(count_pixels(p, k_width / 2 - 60, plate.y1 + 8, k_width / 2 + 60, k_height * 6 / 10,
                           yellow),
              200)
        << "the player's shirt";

    // In English the HUD reads from the left: money and health left, the map top right.
    EXPECT_GT(ink(p, {40, 8, 200, 56}), 30);
    EXPECT_GT(ink(p, {260, 8, 420, 56}), 60);
    EXPECT_EQ(ink(p, {860, 8, 1020, 56}), 0);
    const Box minimap{1090, 86, 1258, 254};
    EXPECT_GT(dark(p, minimap), area(minimap) * 6 / 10);
}

} // namespace
} // namespace toni::testing
