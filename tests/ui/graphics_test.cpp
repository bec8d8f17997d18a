/*
 * Checks what images, panels and texts hold after being set from code or loaded from scene text,
 * reading each value straight back without stepping a frame. Values outside their range are
 * clamped, and names that are unknown or do not fit are replaced by a default. For those
 * replacements in scene text, the tests also look for a log line naming the object and the field.
 */
#include "tests/ui/ui_fixture.h"

#include <cmath>
#include <limits>

namespace toni {
namespace {

using testing::UiTest;

class GraphicsTest : public UiTest {};

TEST_F(GraphicsTest, FillAmountIsClampedWhenSetAndWhenRead) {
    struct Case {
        float set, read;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities clamp like other numbers that are too large or too small. NaN compares false with
    // everything, so a clamp made of plain comparisons could let it through; here it has to become
    // 0.
    const Case cases[] = {{-0.5f, 0}, {0, 0},   {0.375f, 0.375f}, {1, 1},
                          {1.7f, 1},  {nan, 0}, {inf, 1},         {-inf, 0}};
    // One image serves all the cases, so every set has to replace what the case before it left.
    auto& image = element("bar").add_component<Image>();
    for (const Case& c : cases) {
        image.set_fill_amount(c.set);
        EXPECT_EQ(image.fill_amount(), c.read) << "set " << c.set;
    }
    // A bar that overshoots stops at exactly 1, so "the fill is exactly 1" comes true.
    image.set_fill_amount(0.99f);
    // The step is about 0.0167, so roughly 1.0067 is asked for and 1 is stored.
    image.set_fill_amount(image.fill_amount() + 0.5f * (1.0f / 30.0f));
    EXPECT_TRUE(image.fill_amount() == 1.0f);
}

TEST_F(GraphicsTest, SceneValuesAreReadBackWithinTheirRanges) {
    // Ring's 2.5 is clamped to 1, and its origin fits its method. Bar pairs a vertical fill with a
    // side origin, so it falls back to bottom. Odd names an unknown method and gets none. The last
    // two are logged and loading still goes on.
    load_scene_text(R"({"objects": [
        {"name": "Ring", "components": [{"type": "RectTransform"},
            {"type": "Image", "sprite": "loading_ring", "fill_amount": 2.5, "fill_method": "radial360",
             "fill_origin": "top", "fill_clockwise": false, "color": [1, 0, 0, 0.5]}]},
        {"name": "Bar", "components": [{"type": "RectTransform"},
            {"type": "Image", "fill_method": "vertical", "fill_origin": "left"}]},
        {"name": "Odd", "components": [{"type": "RectTransform"}, {"type": "Image", "fill_method": "radial45"}]}]})");
    auto& ring = *world.find("Ring")->get_component<Image>();
    EXPECT_EQ(ring.sprite(), "loading_ring");
    EXPECT_EQ(ring.fill_amount(), 1.0f);
    EXPECT_EQ(ring.fill_method(), FillMethod::radial360);
    EXPECT_EQ(ring.fill_origin(), FillOrigin::top);
    EXPECT_FALSE(ring.fill_clockwise());
    EXPECT_EQ(ring.color(), Color(1, 0, 0, 0.5f));

    auto& bar = *world.find("Bar")->get_component<Image>();
    EXPECT_EQ(bar.fill_origin(), FillOrigin::bottom);
    EXPECT_TRUE(logged(
        "Image on 'Bar': field 'fill_origin' 'left' does not fit fill method 'vertical'; it starts "
        "from bottom"));
    EXPECT_EQ(world.find("Odd")->get_component<Image>()->fill_method(), FillMethod::none);
    EXPECT_TRUE(logged(
        "Image on 'Odd': field 'fill_method' is 'radial45', not one of none, horizontal, vertical, "
        "radial90, radial180, radial360"));
}

TEST_F(GraphicsTest, AFillOriginThatDoesNotFitTheMethodBecomesItsDefault) {
    auto& image = element("e").add_component<Image>();
    // Method and origin are passed together because the method decides which origins are valid: a
    // quarter circle starts from a corner, so top is replaced by bottom_left, whereas right suits
    // horizontal and is kept.
    image.set_fill(FillMethod::radial90, FillOrigin::top);
    EXPECT_EQ(image.fill_origin(), FillOrigin::bottom_left);
    image.set_fill(FillMethod::horizontal, FillOrigin::right);
    EXPECT_EQ(image.fill_origin(), FillOrigin::right);
}

TEST_F(GraphicsTest, SpriteAndTextTakeEffectAtOnce) {
    SceneObject& slot = element("slot");
    auto& image = slot.add_component<Image>();
    image.set_sprite("pickup_coin_green");
    EXPECT_EQ(image.sprite(), "pickup_coin_green");

    auto& label = element("label").add_component<Text>();
    label.set_text("100");
    EXPECT_EQ(label.text(), "100");
    label.set_text("");
    EXPECT_EQ(label.text(), "");
}

TEST_F(GraphicsTest, APanelIsAnImageWithThePanelSprite) {
    SceneObject& o = element("backdrop");
    o.add_component<Panel>();
    // Only a Panel was added, yet a lookup by Image has to find it, so code that handles images
    // works on panels too.
    Image* image = o.get_component<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite(), "panel");
    EXPECT_TRUE(image->tap_target());
}

TEST_F(GraphicsTest, TextAlignmentComesFromItsName) {
    load_scene_text(R"({"objects": [
        {"name": "Title", "components": [{"type": "RectTransform"},
            {"type": "Text", "text": "Mission 1", "font_size": 40, "alignment": "upper_right", "right_to_left": true}]},
        {"name": "Odd", "components": [{"type": "RectTransform"}, {"type": "Text", "alignment": "centre"}]}]})");
    auto& title = *world.find("Title")->get_component<Text>();
    EXPECT_EQ(title.text(), "Mission 1");
    EXPECT_EQ(title.font_size(), 40);
    EXPECT_EQ(title.alignment(), TextAlignment::upper_right);
    EXPECT_TRUE(title.right_to_left());
    // An unknown name does not stop the load: "centre" is logged with the accepted names, and the
    // text ends up middle_center.
    EXPECT_EQ(world.find("Odd")->get_component<Text>()->alignment(), TextAlignment::middle_center);
    EXPECT_TRUE(
        logged("Text on 'Odd': field 'alignment' is 'centre', not one of upper_left, upper_center, "
               "upper_right, middle_left, middle_center, middle_right, lower_left, lower_center, "
               "lower_right"));
}

} // namespace
} // namespace toni
