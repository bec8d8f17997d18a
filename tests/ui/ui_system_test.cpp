#include "tests/ui/ui_fixture.h"

#include "platform/ui/arabic_text.h"
#include "platform/ui/selectable.h"

namespace toni {
namespace {

using testing::UiTest;

class UiSystemTest : public UiTest {
protected:
    std::vector<std::string> drawn() {
        std::vector<std::string> out;
        ui.collect_draw_list(items);
        for (const UiDrawItem& item : items)
            out.push_back(item.object->name() +
                          (item.kind == UiDrawItem::Kind::text ? ":text" : ":image"));
        return out;
    }
    std::vector<UiDrawItem> items;
};

TEST_F(UiSystemTest, TheTreeIsDrawnBackToFrontAndInactivePartsAreLeftOut) {
    SceneObject& hud = element("hud");
    hud.add_component<Panel>();
    SceneObject& money = element("money", &hud);
    money.add_component<Image>().set_sprite("coin");
    money.add_component<Text>().set_text("0");
    SceneObject& pause = element("pause", &hud);
    pause.add_component<Image>();
    SceneObject& menu = element("menu");
    menu.add_component<Panel>();
    element("resume", &menu).add_component<Image>();
    world.create_object("not ui").add_component<Text>(); // no rectangle: not part of the UI

    EXPECT_EQ(drawn(), (std::vector<std::string>{"hud:image", "money:image", "money:text",
                                                 "pause:image", "menu:image", "resume:image"}));
    menu.set_active(false);
    pause.get_component<Image>()->set_enabled(false);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"hud:image", "money:image", "money:text"}));
    menu.set_active(true);
    EXPECT_EQ(drawn().size(), 5u);
}

TEST_F(UiSystemTest, DrawItemsCarryEverythingTheRendererNeeds) {
    ui.set_screen_size({2000, 1000});
    SceneObject& o = element("bar", nullptr, {200, 20});
    auto& image = o.add_component<Image>();
    image.set_sprite("loading_bar");
    image.set_color({0, 1, 0, 1});
    image.set_fill(FillMethod::horizontal, FillOrigin::right);
    image.set_fill_amount(0.25f);
    auto& text = o.add_component<Text>();
    text.set_text("25%");
    text.set_font_size(18);
    text.set_alignment(TextAlignment::middle_right);

    ui.collect_draw_list(items);
    ASSERT_EQ(items.size(), 2u);
    const UiDrawItem& bar = items[0];
    EXPECT_EQ(bar.sprite, "loading_bar");
    EXPECT_EQ(bar.color, Color(0, 1, 0, 1));
    EXPECT_EQ(bar.fill_method, FillMethod::horizontal);
    EXPECT_EQ(bar.fill_origin, FillOrigin::right);
    EXPECT_EQ(bar.fill_amount, 0.25f);
    EXPECT_FLOAT_EQ(bar.rect.min.x, 1000 - 200);
    EXPECT_FLOAT_EQ(bar.rect.max.y, 500 + 20);
    const UiDrawItem& label = items[1];
    EXPECT_EQ(label.text, "25%");
    EXPECT_FLOAT_EQ(label.font_size, 36); // two pixels a unit on this screen
    EXPECT_EQ(label.alignment, TextAlignment::middle_right);
    EXPECT_FALSE(label.right_to_left);
}

TEST_F(UiSystemTest, AToggleThatIsOffHidesItsCheckMark) {
    SceneObject& box = element("music");
    box.add_component<Image>().set_sprite("toggle_box");
    auto& toggle = box.add_component<Toggle>();
    SceneObject& check = element("check", &box);
    check.add_component<Image>().set_sprite("toggle_check");
    element("mark below", &check).add_component<Image>();
    toggle.set_graphic(&check);
    EXPECT_EQ(drawn(),
              (std::vector<std::string>{"music:image", "check:image", "mark below:image"}));
    toggle.set_is_on(false);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"music:image"}));
}

TEST_F(UiSystemTest, SceneUiIsDrawnInSceneOrderWhateverWasActiveAtLoad) {
    load_scene_text(R"({"objects": [
        {"name": "pause_panel", "active": false, "components": [{"type": "RectTransform"}, {"type": "Panel"}]},
        {"name": "hud", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]})");
    for (SceneObject* root : world.roots())
        if (root->name() == "pause_panel") root->set_active(true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"pause_panel:image", "hud:image"}));
}

TEST_F(UiSystemTest, ATapAtAPointGoesToTheTopmostTargetAndFromItToItsControl) {
    SceneObject& fire = element("fire", nullptr, {100, 100}, {300, 0}); // centred at (800, 250)
    fire.add_component<Image>();
    int clicks = 0;
    fire.add_component<Button>().on_click().add([&] { ++clicks; });
    SceneObject& label = element("label", &fire, {80, 30});
    label.add_component<Text>().set_text("Fire");
    label.get_component<Text>()->set_tap_target(true);

    EXPECT_TRUE(ui.tap_at({800, 250}));  // on the label, handed to the button
    EXPECT_TRUE(ui.tap_at({760, 210}));  // on the button's own image
    EXPECT_FALSE(ui.tap_at({500, 250})); // nothing there
    step();
    EXPECT_EQ(clicks, 2);

    // A full-screen pause panel drawn after the button takes every tap while it shows.
    SceneObject& pause = element("pause");
    auto& rect = *pause.get_component<RectTransform>();
    rect.set_anchors({0, 0}, {1, 1});
    rect.set_size({0, 0});
    pause.add_component<Panel>();
    EXPECT_FALSE(ui.tap_at({800, 250}));
    pause.set_active(false);
    EXPECT_TRUE(ui.tap_at({800, 250}));
}

// A small control reaches past its drawing by its tap margin (in canvas units, scaled with the
// screen), and a control drawn later still takes what lies on it.
TEST_F(UiSystemTest, ASmallControlIsHitWithinItsTapMargin) {
    SceneObject& pause = element("pause", nullptr, {40, 40}, {300, 0}); // centred at (800, 250)
    pause.add_component<Image>().set_tap_margin(20);
    int pauses = 0, fires = 0;
    pause.add_component<Button>().on_click().add([&] { ++pauses; });
    SceneObject& fire = element("fire", nullptr, {40, 40}, {360, 0}); // centred at (860, 250)
    fire.add_component<Image>();
    fire.add_component<Button>().on_click().add([&] { ++fires; });
    EXPECT_TRUE(ui.tap_at({800, 289}));  // 19 past its top edge
    EXPECT_FALSE(ui.tap_at({800, 292})); // past the margin
    EXPECT_TRUE(ui.tap_at({845, 250}));  // in the margin, but on fire's drawing: fire's
    step();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(fires, 1);
    const Vec2 screen = ui.screen_size();
    ui.set_screen_size(screen * 2.0f); // twice the pixels: twice the margin
    const Vec2 centre = screen + Vec2(600, 0);
    EXPECT_TRUE(ui.tap_at(centre + Vec2(0, 40 + 38)));
    step();
    EXPECT_EQ(pauses, 2);
}

TEST_F(UiSystemTest, ATurnedButtonIsHitWhereItIsDrawn) {
    SceneObject& o = element("lever", nullptr, {200, 20});
    o.add_component<Image>();
    o.add_component<Button>();
    EXPECT_TRUE(ui.tap_at({580, 250}));
    EXPECT_FALSE(ui.tap_at({500, 330}));
    o.get_component<RectTransform>()->set_rotation(90);
    EXPECT_FALSE(ui.tap_at({580, 250}));
    EXPECT_TRUE(ui.tap_at({500, 330}));
}

TEST_F(UiSystemTest, AControlThatIsNotInteractableSwallowsTheTap) {
    SceneObject& o = element("greyed");
    o.add_component<Image>();
    o.add_component<Button>().set_interactable(false);
    EXPECT_FALSE(ui.tap_at({500, 250}));
    EXPECT_EQ(ui.pending_taps(), 0u);
}

// In Arabic a label whose English the string table has is drawn in Arabic, shaped and right to
// left, while the label keeps its English; labels with a shaping component of their own, and
// texts the table lacks, are drawn as they are. A modal panel puts a backdrop behind itself, a
// label with a plate gets it under its text only while there is text.
TEST_F(UiSystemTest, InArabicLabelsAreDrawnFromTheStringTable) {
    SceneObject& play = element("play");
    play.add_component<Text>().set_text("Play");
    SceneObject& percent = element("percent");
    percent.add_component<Text>().set_text("42%");
    SceneObject& money = element("money");
    money.add_component<Text>().set_text("1234");
    SceneObject& own = element("own");
    own.add_component<Text>().set_text("Play");
    own.add_component<ArabicText>();
    SceneObject& log = element("log");
    log.add_component<Text>().set_text("");
    load_scene_text(R"({"objects": [{"name": "plated", "components": [
        {"type": "RectTransform"}, {"type": "Text", "text": "Back", "plate": "message_plate"}]}]})");
    ui.refresh_roots();

    auto texts = [&] {
        std::vector<std::string> out;
        ui.collect_draw_list(items);
        for (const UiDrawItem& i : items)
            out.push_back(i.kind == UiDrawItem::Kind::text
                              ? std::string(i.text) + (i.right_to_left ? " (rtl)" : "")
                              : "[" + std::string(i.sprite) + "]");
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Play", "42%", "1234", "Play", "",
                                                 "[message_plate]", "Back"}));
    ui.set_right_to_left(true);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           shape_arabic("العب") + " (rtl)", shape_arabic("42٪") + " (rtl)", "1234",
                           "Play", "", "[message_plate]", shape_arabic("رجوع") + " (rtl)"}));
    EXPECT_EQ(items[0].source, "العب");
    EXPECT_EQ(play.get_component<Text>()->text(), "Play");
    ui.set_right_to_left(false);
    EXPECT_EQ(texts()[0], "Play");
}

} // namespace
} // namespace toni
