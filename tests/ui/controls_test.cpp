#include "tests/ui/ui_fixture.h"

#include "platform/core/behaviour.h"
#include "platform/ui/selectable.h"

#include <stdexcept>
#include <variant>

namespace toni {
namespace {

using testing::UiTest;

// What the scene binds buttons and toggles to. Every call goes into one shared journal, so
// that the order of scene-bound and code listeners can be read from it.
struct Receiver : Behaviour {
    // Static so that listeners holding no Receiver can write to it too. It outlives a single test,
    // which is why the fixture empties it.
    static std::vector<std::string> journal;
    void ping() { journal.push_back(object().name() + ".ping"); }
    void take_int(int v) { journal.push_back("int " + std::to_string(v)); }
    // std::to_string prints six decimals for a float, so 2.5 is journalled as "float 2.500000".
    void take_float(float v) { journal.push_back("float " + std::to_string(v)); }
    void take_bool(bool v) { journal.push_back(v ? "bool true" : "bool false"); }
    void take_text(std::string v) { journal.push_back("text " + v); }
    // Binds without complaint and breaks only when called, which separates a failing call from a
    // broken binding.
    void fail() { throw std::runtime_error("out of order"); }
    void update() override { journal.push_back(object().name() + ".update"); }
    // These strings are what the scene's operation lists are matched against; renaming one here
    // breaks the scene texts below.
    static void declare(TypeBuilder<Receiver>& t) {
        t.operation("ping", &Receiver::ping)
            .operation("take_int", &Receiver::take_int)
            .operation("take_float", &Receiver::take_float)
            .operation("take_bool", &Receiver::take_bool)
            .operation("take_text", &Receiver::take_text)
            .operation("fail", &Receiver::fail);
    }
};
std::vector<std::string> Receiver::journal;

// Taps a button from its own update hook.
struct Tapper : Behaviour {
    // Must be set before armed is, because update() dereferences it without a check.
    Ref<SceneObject> target;
    bool armed = false;
    void update() override {
        if (!armed) return;
        // Disarmed before the tap, so arming once gives one tap however many frames follow.
        armed = false;
        Receiver::journal.push_back("tapped");
        world().system<UiSystem>()->tap(*target);
    }
};

// Records, in every hook of the frame, whether the back key is down.
struct BackKeyProbe : Behaviour {
    std::vector<std::string> seen;
    void fixed_update() override { note("fixed"); }
    void update() override { note("update"); }
    void late_update() override { note("late"); }
    // Writes nothing while the key is up, so seen lists just the hooks that saw it down, as "7
    // update" for frame 7.
    void note(const char* hook) {
        if (world().system<UiSystem>()->back_key_down())
            seen.push_back(std::to_string(world().frame_count()) + " " + hook);
    }
};

class ControlsTest : public UiTest {
protected:
    // Hides the base version, so that one has to be called explicitly. Receiver needs a registered
    // name because scene texts create it by type; Tapper and BackKeyProbe are added from code and
    // go without.
    static void SetUpTestSuite() {
        UiTest::SetUpTestSuite();
        Registry::shared().add<Receiver>("Receiver");
    }
    // GoogleTest builds a new fixture object for each test, so this gives every test an empty
    // journal.
    ControlsTest() { Receiver::journal.clear(); }

    // A button at the centre of the screen whose code listener writes `name` into the journal.
    Button& button(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& o = element(name, parent);
        o.add_component<Image>();
        auto& b = o.add_component<Button>();
        b.on_click().add([name] { Receiver::journal.push_back(name + " clicked"); });
        return b;
    }
    using Journal = std::vector<std::string>;
    const Journal& journal() const { return Receiver::journal; }

    // A menu object with a receiver and a canvas whose button "Play" is bound to it.
    void load_menu(const std::string& play_fields) {
        load_scene_text(R"({"objects": [
            {"name": "Menu", "components": [{"type": "Receiver"}]},
            {"name": "Other", "components": [{"type": "Receiver"}]},
            {"name": "Canvas", "components": [{"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}],
             "children": [
                {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                                 {"type": "Button", )" +
                        play_fields + R"(}],
                 "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Play"}]}]}]}]})");
        journal_clear_after_load();
    }
    // Makes the journal start with the first frame a test steps, whatever was written before.
    void journal_clear_after_load() { Receiver::journal.clear(); }
};

// ---- buttons

TEST_F(ControlsTest, ATapIsDeliveredInTheUiPhaseOfTheNextFrameAfterTheUpdates) {
    SceneObject& menu = world.create_object("Menu");
    menu.add_component<Receiver>();
    button("Play");
    ASSERT_TRUE(ui.tap("Play"));
    // True from tap() means accepted, not clicked: the listener has not run and the tap waits in
    // the queue.
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(ui.pending_taps(), 1u);
    step();
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Play clicked"}));
    step();
    // The second frame adds an update and no click, so delivery takes the tap out of the queue.
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Play clicked", "Menu.update"}));
}

TEST_F(ControlsTest, ATapMadeDuringTheUpdatesIsDeliveredTheSameFrame) {
    button("Play");
    auto& tapper = world.create_object("Tapper").add_component<Tapper>();
    tapper.target = world.find("Play");
    tapper.armed = true;
    // The tap is queued in the update part of this frame, ahead of its UI phase, so one step is
    // enough for both entries.
    step();
    EXPECT_EQ(journal(), (Journal{"tapped", "Play clicked"}));
}

TEST_F(ControlsTest, SceneBoundOperationsRunBeforeCodeListenersInOrder) {
    // The lists are read in parallel: entry i of each makes up listener i. Menu appears twice with
    // different operations, and the third listener turns the text "3" into the int that take_int
    // needs.
    load_menu(
        R"("on_click_objects": ["Menu", "Other", "Menu"], "on_click_components": ["Receiver", "Receiver", "Receiver"],
                 "on_click_operations": ["ping", "ping", "take_int"], "on_click_arguments": ["", "", "3"])");
    auto& play = *world.find("Canvas/Play")->get_component<Button>();
    play.on_click().add([] { Receiver::journal.push_back("code 1"); });
    play.on_click().add([] { Receiver::journal.push_back("code 2"); });
    EXPECT_TRUE(play.binding_problems().empty());
    ASSERT_TRUE(ui.tap("Canvas/Play"));
    step();
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Other.update", "Menu.ping", "Other.ping", "int 3",
                                  "code 1", "code 2"}));
}

TEST_F(ControlsTest, SceneArgumentsReachTheOperationInTheirKind) {
    // Once JSON has been read, the fourth argument still has its inner quotes. They keep 14 a text
    // for take_text; bare, it would be read as an int.
    load_menu(R"("on_click_objects": ["Menu", "Menu", "Menu", "Menu", "Menu"],
                 "on_click_components": ["Receiver", "Receiver", "Receiver", "Receiver", "Receiver"],
                 "on_click_operations": ["take_int", "take_float", "take_bool", "take_text", "take_text"],
                 "on_click_arguments": ["-7", "2.5", "true", "\"14\"", "MainMenu"])");
    ui.tap("Canvas/Play");
    step();
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Other.update", "int -7", "float 2.500000",
                                  "bool true", "text 14", "text MainMenu"}));
}

TEST_F(ControlsTest, ArgumentTextHasOneReadingPerKind) {
    struct Case {
        const char* text;
        OperationArg value;
    };
    // A number counts only if the whole text is one: "12abc" and "1.2.3" start like numbers but
    // stay text. An exponent makes a float even of a whole value, so "1e3" is 1000.0f and not an
    // int.
    const Case cases[] = {
        {"", std::monostate{}},
        {"true", true},
        {"false", false},
        {"7", 7},
        {"-3", -3},
        {"+4", 4},
        {"2.5", 2.5f},
        {"1e3", 1000.0f},
        {"\"7\"", std::string("7")},
        {"MainMenu", std::string("MainMenu")},
        {"1.2.3", std::string("1.2.3")},
        {"12abc", std::string("12abc")},
        {"\"\"", std::string("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_operation_argument(c.text), c.value) << "'" << c.text << "'";
}

TEST_F(ControlsTest, ABrokenBindingIsReportedAndTheOthersStillRun) {
    // Listeners count from 0. Number 0 is sound, 1, 2, 3 and 5 cannot be bound, and 4 binds but
    // throws when it runs, so it is missing from the expected problems.
    load_menu(R"("on_click_objects": ["Menu", "Menu", "Menu", "Canvas/Play/Label", "Menu", null],
                 "on_click_components": ["Receiver", "Missing", "Receiver", "Receiver", "Receiver", "Receiver"],
                 "on_click_operations": ["ping", "ping", "nothing", "ping", "fail", "ping"])");
    auto& play = *world.find("Canvas/Play")->get_component<Button>();
    play.on_click().add([] { throw std::runtime_error("listener broke"); });
    play.on_click().add([] { Receiver::journal.push_back("after"); });
    const std::vector<std::string> problems = play.binding_problems();
    const std::vector<std::string> expected = {
        "Button on 'Canvas/Play': listener 1: unknown component type 'Missing'",
        "Button on 'Canvas/Play': listener 2: 'Receiver' has no operation 'nothing'",
        "Button on 'Canvas/Play': listener 3: object 'Canvas/Play/Label' has no 'Receiver'",
        "Button on 'Canvas/Play': listener 5: its object is not set or is gone",
    };
    EXPECT_EQ(problems, expected);

    ui.tap("Canvas/Play");
    step();
    // Neither the unusable bindings nor the two exceptions stop the round: the last code listener
    // still runs after both throws.
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Other.update", "Menu.ping", "after"}));
    for (const std::string& p : expected) EXPECT_TRUE(logged(p)) << p;
    // Failures during a click name the object alone, while binding problems give its path.
    EXPECT_TRUE(logged("click listener failed on 'Play': out of order"));
    EXPECT_TRUE(logged("click listener failed on 'Play': listener broke"));
}

TEST_F(ControlsTest, ListsOfDifferentLengthsAreReported) {
    // Listener 0 has an entry in all three lists and is fine. Listener 1 has just an object, so it
    // alone is reported, together with the three lengths.
    load_menu(
        R"("on_click_objects": ["Menu", "Menu"], "on_click_components": ["Receiver"], "on_click_operations": ["ping"])");
    EXPECT_EQ(world.find("Canvas/Play")->get_component<Button>()->binding_problems(),
              (std::vector<std::string>{
                  "Button on 'Canvas/Play': listener 1: needs an object, a component type and an "
                  "operation (the lists have 2, 1 and 1 entries)"}));
}

// One condition is switched off at a time and restored before the next, so each refusal has a
// single cause.
TEST_F(ControlsTest, OnlyActiveEnabledInteractableButtonsTakeTaps) {
    Button& b = button("Play");
    SceneObject& o = b.object();

    o.set_active(false);
    EXPECT_FALSE(ui.tap(o));
    EXPECT_FALSE(ui.tap("Play")); // not found either: it is inactive
    o.set_active(true);

    b.set_enabled(false);
    EXPECT_FALSE(ui.tap(o));
    b.set_enabled(true);

    b.set_interactable(false);
    EXPECT_FALSE(ui.tap(o));
    b.set_interactable(true);

    // A refused tap is dropped at once and not kept for when the button becomes usable again.
    EXPECT_EQ(ui.pending_taps(), 0u);
    step();
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(ui.tap("Nowhere"));
}

// Being active when tapped is not enough; it is checked again on delivery. Hidden is switched off
// itself and Inside through its parent, so both accepted taps come to nothing.
TEST_F(ControlsTest, AButtonHiddenOrDestroyedBeforeTheUiPhaseIsNotClicked) {
    Button& hidden = button("Hidden");
    Button& gone = button("Gone");
    SceneObject& panel = element("Panel");
    Button& inside = button("Inside", &panel);
    ASSERT_TRUE(ui.tap(hidden.object()));
    ASSERT_TRUE(ui.tap(gone.object()));
    ASSERT_TRUE(ui.tap(inside.object()));
    hidden.object().set_active(false);
    panel.set_active(false);
    world.destroy(gone.object());
    step(); // removal at the end of this frame: the destroyed button is still there in its UI phase
    EXPECT_EQ(journal(), (Journal{"Gone clicked"}));
    // By now the object has been removed, so the name leads nowhere and two further frames leave
    // the journal as it was.
    ui.tap("Gone");
    step();
    step();
    EXPECT_EQ(journal(), (Journal{"Gone clicked"}));
}

TEST_F(ControlsTest, ATapOnALabelGoesToTheButtonAboveIt) {
    Button& b = button("Play");
    // The label has no button of its own; the tap is passed up to its parent and gives one click.
    SceneObject& label = element("Label", &b.object());
    label.add_component<Text>().set_text("Play");
    ASSERT_TRUE(ui.tap(label));
    step();
    EXPECT_EQ(journal(), (Journal{"Play clicked"}));
}

// A time scale of 0 stops game time but not frames, so the UI phase still runs. A pause menu
// depends on this.
TEST_F(ControlsTest, ClicksAreDeliveredWhileTheGameIsPaused) {
    button("Continue");
    world.set_time_scale(0);
    step();
    ui.tap("Continue");
    step();
    EXPECT_EQ(journal(), (Journal{"Continue clicked"}));
}

TEST_F(ControlsTest, ListenersAddedOrRemovedDuringAClickTakeEffectAfterIt) {
    Button& b = button("Play");
    // Filled in after add() returns, so the listener captures them by reference and sees the final
    // ids when the click comes.
    int second = 0;
    int self = 0;
    self = b.on_click().add([&] {
        Receiver::journal.push_back("once");
        // The listener goes on using its captures after removing itself, so its callable has to
        // stay alive until it returns.
        b.on_click().remove(self);
        b.on_click().remove(second);
        b.on_click().add([] { Receiver::journal.push_back("added"); });
    });
    second = b.on_click().add([] { Receiver::journal.push_back("removed before its turn"); });
    ui.tap(b.object());
    step();
    // The removed second listener is skipped although its turn was still to come, while the added
    // one waits for the next click.
    EXPECT_EQ(journal(), (Journal{"Play clicked", "once"}));
    ui.tap(b.object());
    step();
    EXPECT_EQ(journal(), (Journal{"Play clicked", "once", "Play clicked", "added"}));
    // What remains is the button's own listener from the helper and the added one.
    EXPECT_EQ(b.on_click().size(), 2u);
}

TEST_F(ControlsTest, ACopyKeepsItsSceneBindingsButNotCodeListeners) {
    load_menu(
        R"("on_click_objects": ["Menu"], "on_click_components": ["Receiver"], "on_click_operations": ["ping"])");
    SceneObject& play = *world.find("Canvas/Play");
    play.get_component<Button>()->on_click().add([] { Receiver::journal.push_back("code"); });
    SceneObject& copy = world.instantiate(play, Vec3(0), k_identity);
    // size() counts code listeners only; the scene binding on the copy does not show up here, yet
    // the tap below runs it. Its target is still the one Menu object, which lies outside the
    // copied tree.
    EXPECT_EQ(copy.get_component<Button>()->on_click().size(), 0u);
    ui.tap(copy);
    step();
    EXPECT_EQ(journal(), (Journal{"Menu.update", "Other.update", "Menu.ping"}));
}

// ---- toggles

TEST_F(ControlsTest, ATogglesListenersRunAtOnceOnlyWhenItsValueChanges) {
    load_scene_text(R"({"objects": [
        {"name": "Menu", "components": [{"type": "Receiver"}]},
        {"name": "Music", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Toggle", "on_change_objects": ["Menu", "Menu"], "on_change_components": ["Receiver", "Receiver"],
             "on_change_operations": ["take_bool", "ping"]}]}]})");
    journal_clear_after_load();
    auto& toggle = *world.find("Music")->get_component<Toggle>();
    EXPECT_TRUE(toggle.is_on()); // on unless the scene says otherwise
    // Adds " stored" if is_on() already equals v, which shows that the new value is written before
    // the listeners run.
    toggle.on_value_changed().add([&](bool v) {
        Receiver::journal.push_back(std::string("code ") + (v ? "on" : "off") +
                                    (toggle.is_on() == v ? " stored" : ""));
    });

    toggle.set_is_on(true);
    EXPECT_TRUE(journal().empty());
    toggle.set_is_on(false);
    // No step() is needed in between. The scene gives no arguments: take_bool receives the new
    // value from the toggle, and ping, which takes none, runs as well.
    EXPECT_EQ(journal(), (Journal{"bool false", "Menu.ping", "code off stored"}));
    toggle.set_is_on(false);
    EXPECT_EQ(journal().size(), 3u);
    toggle.set_is_on(true);
    EXPECT_EQ(journal(), (Journal{"bool false", "Menu.ping", "code off stored", "bool true",
                                  "Menu.ping", "code on stored"}));
}

TEST_F(ControlsTest, ATapFlipsAToggleInTheUiPhase) {
    SceneObject& o = element("Sound");
    o.add_component<Image>();
    auto& toggle = o.add_component<Toggle>();
    std::vector<bool> seen;
    toggle.on_value_changed().add([&](bool v) { seen.push_back(v); });
    ASSERT_TRUE(ui.tap(o));
    EXPECT_TRUE(toggle.is_on());
    step();
    EXPECT_FALSE(toggle.is_on());
    // Two taps queued for one frame are both delivered and not merged: off goes to on and back to
    // off, which gives the last two entries of seen.
    ui.tap(o);
    ui.tap(o);
    step();
    EXPECT_FALSE(toggle.is_on());
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));

    o.set_active(false);
    EXPECT_FALSE(ui.tap(o));
    toggle.set_is_on(true); // code still switches it, listeners included
    EXPECT_EQ(seen.back(), true);
}

TEST_F(ControlsTest, AListenerThatSwitchesTheToggleBackIsHeardToo) {
    auto& toggle = element("Music").add_component<Toggle>();
    std::vector<bool> seen;
    toggle.on_value_changed().add([&](bool v) {
        seen.push_back(v);
        // The inner call runs the listener again before the outer call returns. It ends there
        // because v is then true, so seen becomes false, true.
        if (!v) toggle.set_is_on(true); // refuses to be switched off
    });
    toggle.set_is_on(false);
    EXPECT_TRUE(toggle.is_on());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// ---- back key

TEST_F(ControlsTest, TheBackKeyIsDownThroughoutTheFrameAfterThePressOnly) {
    auto& probe = world.create_object("Probe").add_component<BackKeyProbe>();
    frame_time = 0.02; // one fixed step a frame
    step();
    ui.press_back();
    EXPECT_FALSE(ui.back_key_down());
    // Inside a frame, frame_count() already gives that frame's number, so the next frame is the
    // current count plus one.
    const uint64_t pressed_for = world.frame_count() + 1;
    // Three frames although one is expected to see the key: the other two show that it comes up
    // again by itself.
    run_frames(3);
    const std::string f = std::to_string(pressed_for);
    EXPECT_EQ(probe.seen, (std::vector<std::string>{f + " fixed", f + " update", f + " late"}));
    EXPECT_FALSE(ui.back_key_down());
}

TEST_F(ControlsTest, APressDuringAFrameCountsForTheNextFrameAndWorksWhilePaused) {
    auto& probe = world.create_object("Probe").add_component<BackKeyProbe>();
    world.set_time_scale(0);
    struct Presser : Behaviour {
        // Two presses in successive frames show that the second is not lost while the key is still
        // down from the first.
        int presses_left = 2;
        void update() override {
            if (presses_left-- > 0) world().system<UiSystem>()->press_back();
        }
    };
    world.create_object("Presser").add_component<Presser>();
    const uint64_t first = world.frame_count() + 1;
    run_frames(4);
    // Pressed in frames first and first + 1: down in the two frames after them.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{std::to_string(first + 1) + " update",
                                                    std::to_string(first + 1) + " late",
                                                    std::to_string(first + 2) + " update",
                                                    std::to_string(first + 2) + " late"}));
}

} // namespace
} // namespace toni
