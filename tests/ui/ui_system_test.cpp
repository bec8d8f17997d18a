#include "tests/ui/ui_fixture.h"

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

} // namespace
} // namespace toni
