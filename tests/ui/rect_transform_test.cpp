/*
 * Computes where elements land on a 1000 x 500 screen whose origin is the bottom-left corner, and
 * compares the result with positions worked out by hand. A rectangle follows from its parent's
 * rectangle, or the screen for a root element, then from its own anchors, pivot, position and
 * size, and last from rotation and scale. Reading pairs from scene text and mirroring a whole tree
 * are checked on the same rectangles.
 */
#include "tests/ui/ui_fixture.h"

#include "platform/core/scene_file.h"

namespace toni {
namespace {

using testing::UiTest;

struct Placement {
    const char* what;
    // Anchors are fractions of the parent and pivot a fraction of the element itself. Size is
    // added to the span between the anchors, so a negative size leaves a margin: 1000 - 20 = 980
    // wide in the stretched case. For the top-left case the anchor is (0, 500) and the pivot lands
    // on (10, 480), which gives x 10 to 210 and y 430 to 480.
    Vec2 anchor_min, anchor_max, pivot, position, size;
    Vec2 min, max; // expected on the 1000 x 500 screen
};

class RectTransformTest : public UiTest {};

TEST_F(RectTransformTest, PlacesElementsOnTheScreenByAnchorsPivotPositionAndSize) {
    const Placement cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {450, 200},
         {550, 300}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 50}, {10, 430}, {210, 480}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {40, 40}, {955, 5}, {995, 45}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {10, 10},
         {990, 490}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 440}, {1000, 500}},
        {"offset from its pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {20, 10},
         {600, 300},
         {620, 310}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        // A new element for each case, so no setting carries over from the one before.
        auto& rect = *element("e").get_component<RectTransform>();
        rect.set_anchors(c.anchor_min, c.anchor_max);
        rect.set_pivot(c.pivot);
        rect.set_anchored_position(c.position);
        rect.set_size(c.size);
        const ScreenRect r = rect.screen_rect(ui.screen_size());
        EXPECT_FLOAT_EQ(r.min.x, c.min.x);
        EXPECT_FLOAT_EQ(r.min.y, c.min.y);
        EXPECT_FLOAT_EQ(r.max.x, c.max.x);
        EXPECT_FLOAT_EQ(r.max.y, c.max.y);
    }
}

TEST_F(RectTransformTest, ChildrenAreLaidOutInsideTheirParent) {
    SceneObject& bar = element("bar");
    auto& bar_rect = *bar.get_component<RectTransform>();
    bar_rect.set_anchors({0, 1}, {0, 1});
    bar_rect.set_pivot({0, 1});
    bar_rect.set_size({400, 100});
    // The bar covers (0, 400) to (400, 500). The label is that span less 10 each way, 390 x 90,
    // centred in it.
    SceneObject& label = element("label", &bar);
    auto& label_rect = *label.get_component<RectTransform>();
    label_rect.set_anchors({0, 0}, {1, 1});
    label_rect.set_size({-10, -10}); // 5 units of padding on each side

    const ScreenRect r = label_rect.screen_rect(ui.screen_size());
    EXPECT_FLOAT_EQ(r.min.x, 5);
    EXPECT_FLOAT_EQ(r.min.y, 405);
    EXPECT_FLOAT_EQ(r.max.x, 395);
    EXPECT_FLOAT_EQ(r.max.y, 495);
}

TEST_F(RectTransformTest, ATallerScreenScalesCanvasUnits) {
    SceneObject& o = element("e", nullptr, {100, 50}, {10, 0});
    ui.set_screen_size({2000, 1000}); // twice the reference height
    EXPECT_FLOAT_EQ(ui.scale(), 2);
    const ScreenRect r =
        o.get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale());
    // The scale is 1000 / 500 = 2 and applies to offset and size alike: centre 1000, plus 10 * 2,
    // minus half of 100 * 2.
    EXPECT_FLOAT_EQ(r.min.x, 1000 + 20 - 100);
    EXPECT_FLOAT_EQ(r.max.y, 500 + 50);
}

TEST_F(RectTransformTest, PositiveRotationTurnsCounterClockwiseOnScreen) {
    SceneObject& o = element("needle", nullptr, {100, 20});
    auto& rect = *o.get_component<RectTransform>();
    rect.set_rotation(90);
    const ScreenRect r = rect.screen_rect(ui.screen_size());
    // corners() fills four entries, and index 1 is the bottom-right corner before turning. Seen
    // from the centre (500, 250) that corner is (50, -10), which a quarter turn takes to (10, 50).
    Vec2 corners[4];
    r.corners(corners);
    // The right end of the needle now points up: +y is up on this screen.
    EXPECT_NEAR(corners[1].x, 510, 1e-3); // was the bottom-right corner (550, 240)
    EXPECT_NEAR(corners[1].y, 300, 1e-3);
    EXPECT_TRUE(r.contains({500, 290}));
    // This point lies inside the unturned needle, so contains() has to take the rotation into
    // account.
    EXPECT_FALSE(r.contains({540, 250}));

    // rotate() adds to the current angle where set_rotation() replaces it, so 90 - 90 gives 0.
    rect.rotate(-90);
    EXPECT_FLOAT_EQ(rect.rotation(), 0);
    EXPECT_TRUE(rect.screen_rect(ui.screen_size()).contains({540, 250}));
}

TEST_F(RectTransformTest, ChildrenTurnWithTheirParent) {
    SceneObject& dial = element("dial", nullptr, {200, 200});
    dial.get_component<RectTransform>()->set_rotation(90);
    // A marker at the dial's right edge, turned a further 90 degrees of its own.
    SceneObject& marker = element("marker", &dial, {20, 10});
    auto& marker_rect = *marker.get_component<RectTransform>();
    marker_rect.set_anchors({1, 0.5f}, {1, 0.5f});
    marker_rect.set_rotation(90);

    // The marker's anchor is 100 to the right of the dial's centre (500, 250). The parent's turn
    // carries it to 100 above, (500, 350), and the two angles add up to 180.
    const ScreenRect r = marker_rect.screen_rect(ui.screen_size());
    EXPECT_NEAR(r.pivot.x, 500, 1e-3); // the right edge has come round to the top
    EXPECT_NEAR(r.pivot.y, 350, 1e-3);
    EXPECT_FLOAT_EQ(r.rotation, 180);
}

TEST_F(RectTransformTest, SceneFilesGivePairsAndAMalformedPairIsReported) {
    // A third number is reported and ignored, and the first two are used. With a single number
    // there is no y to use, so the load below throws instead.
    load_scene_text(R"({"objects": [
        {"name": "Good", "components": [{"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [0, 1],
                                         "pivot": [0, 1], "position": [10, -10], "size": [50, 20], "rotation": 15}]},
        {"name": "Odd", "components": [{"type": "RectTransform", "pivot": [0, 1, 2]}]}]})");
    auto& good = *world.find("Good")->get_component<RectTransform>();
    EXPECT_EQ(good.anchored_position(), Vec2(10, -10));
    EXPECT_EQ(good.size(), Vec2(50, 20));
    EXPECT_FLOAT_EQ(good.rotation(), 15);
    EXPECT_TRUE(logged("RectTransform on 'Odd': field 'pivot' needs [x, y], has 3 numbers"));
    EXPECT_EQ(world.find("Odd")->get_component<RectTransform>()->pivot(), Vec2(0, 1));

    try {
        load_scene_text(
            R"({"objects": [{"name": "Short", "components": [{"type": "RectTransform", "size": [5]}]}]})");
        FAIL() << "a one-number size was accepted";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("field 'size': needs at least 2 entries"),
                  std::string::npos)
            << e.what();
    }
}

// Mirrored, a bar's left end goes right and its right end left, children with it, labels
// aligned the other way; mirrored again, it is as it was.
TEST_F(RectTransformTest, MirroringLaysATreeOutTheOtherWayRound) {
    SceneObject& bar = element("bar", nullptr, {0, 64});
    bar.get_component<RectTransform>()->set_anchors({0, 1}, {1, 1});
    bar.get_component<RectTransform>()->set_pivot({0.5f, 1});
    // Its centre is at x 150, so it spans 70 to 230 and after mirroring 770 to 930.
    SceneObject& money = element("money", &bar, {160, 48}, {150, 0});
    money.get_component<RectTransform>()->set_anchors({0, 0.5f}, {0, 0.5f});
    money.get_component<RectTransform>()->set_rotation(10);
    money.add_component<Text>().set_alignment(TextAlignment::middle_left);
    SceneObject& pause = element("pause", &bar, {56, 56}, {-48, 0});
    pause.get_component<RectTransform>()->set_anchors({1, 0.5f}, {1, 0.5f});
    auto rect = [&](SceneObject& o) {
        return o.get_component<RectTransform>()->screen_rect(ui.screen_size(), ui.scale());
    };
    // Taken before the first mirroring, since both later rounds are compared with these values.
    const ScreenRect money_before = rect(money), pause_before = rect(pause);

    mirror_horizontally(bar);
    // The old right edge becomes the new left edge, so min.x comes from max.x; heights stay as
    // they were.
    EXPECT_EQ(rect(money).min, Vec2(1000 - money_before.max.x, money_before.min.y));
    EXPECT_EQ(rect(money).max, Vec2(1000 - money_before.min.x, money_before.max.y));
    EXPECT_EQ(rect(money).rotation, -10.0f);
    EXPECT_EQ(rect(pause).min.x, 1000 - pause_before.max.x);
    EXPECT_EQ(money.get_component<Text>()->alignment(), TextAlignment::middle_right);
    // The bar spans the full width, so mirroring leaves it in place: y from 500 - 64 = 436.
    EXPECT_EQ(rect(bar).min, Vec2(0, 436));

    mirror_horizontally(bar);
    EXPECT_EQ(rect(money).min, money_before.min);
    EXPECT_EQ(rect(pause).max, pause_before.max);
    EXPECT_EQ(money.get_component<Text>()->alignment(), TextAlignment::middle_left);
}

} // namespace
} // namespace toni
