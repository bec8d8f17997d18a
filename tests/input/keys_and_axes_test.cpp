/*
 * Pins down when a key press is visible within a frame and how keys, gamepad stick, joystick and
 * script share the axes. Pushed events wait for the input phase of the next step, which sets the
 * key and axis state that later hooks read. "Down" lasts for that one frame, while "held" lasts
 * until the release. An axis follows the source used last, but its button stays held as long as a
 * key for it is down.
 */
#include "tests/input/input_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace toni {
namespace {

using testing::InputTest;
using Kind = InputEvent::Kind;

// Records, in every hook of a frame, whether the watched key reads as having gone down.
struct KeyProbe : Behaviour {
    // Read again at each note, so a test can switch to another key after the fixture has made the
    // probe.
    Key watched = Key::space;
    std::vector<std::string> seen; // "<frame> <hook>"
    void fixed_update() override { note("fixed"); }
    void update() override { note("update"); }
    void late_update() override { note("late"); }
    void note(const char* hook) {
        // Silent while the key is merely held, so each entry in seen marks a frame and hook where
        // the press counted as new.
        if (world().system<InputSystem>()->key_down(watched))
            seen.push_back(std::to_string(world().frame_count()) + " " + hook);
    }
};

class KeysTest : public InputTest {
protected:
    KeysTest() {
        // Each hook then gets its chance in every frame, and a press missing from "fixed" is due
        // to the order of phases, not to a skipped fixed step.
        frame_time = 0.02; // one fixed step a frame
        probe = &world.create_object("Probe").add_component<KeyProbe>();
        step();
    }
    // What one press should leave behind: an update line and a late line for the same frame, and
    // no fixed line.
    std::vector<std::string> frame_hooks(uint64_t frame) const {
        const std::string f = std::to_string(frame);
        return {f + " update", f + " late"};
    }
    KeyProbe* probe = nullptr;
};

TEST_F(KeysTest, AKeyIsDownFromTheInputPhaseOfTheNextFrameToItsEndOnly) {
    key(Key::space, true);
    // Taken before stepping: the event pushed above is still waiting and will be read in the frame
    // after the current one.
    const uint64_t next = world.frame_count() + 1;
    run_frames(4);
    // The fixed step of that frame runs before its input phase; the next frame's sees nothing.
    EXPECT_EQ(probe->seen, frame_hooks(next));
    EXPECT_TRUE(input.key(Key::space)); // still held
    key(Key::space, false);
    step();
    EXPECT_FALSE(input.key(Key::space));
}

TEST_F(KeysTest, APressAndReleaseWithinOneFrameStillCountsOnce) {
    key(Key::space, true);
    key(Key::space, false);
    const uint64_t next = world.frame_count() + 1;
    // Both events are read in the same input phase. The press still counts for that frame although
    // the key is already up when update runs.
    run_frames(3);
    EXPECT_EQ(probe->seen, frame_hooks(next));
    EXPECT_FALSE(input.key(Key::space));
}

TEST_F(KeysTest, ARepeatingHeldKeyIsNoNewPress) {
    key(Key::space, true);
    const uint64_t next = world.frame_count() + 1;
    step();
    key(Key::space, true); // the device repeats it
    // Had the repeat counted as a press, the probe would also have noted the frame after next.
    run_frames(2);
    EXPECT_EQ(probe->seen, frame_hooks(next));
}

TEST_F(KeysTest, EscapeIsAlsoTheUisBackKeyWhichReadsDownAFrameLater) {
    probe->watched = Key::escape;
    key(Key::escape, true);
    const uint64_t next = world.frame_count() + 1;
    // The input system sees the press in this frame and the UI reports it in the following one, so
    // a single press is never down in both at once.
    step();
    EXPECT_TRUE(input.key_down(Key::escape));
    EXPECT_FALSE(ui.back_key_down());
    step();
    EXPECT_FALSE(input.key_down(Key::escape));
    EXPECT_TRUE(ui.back_key_down());
    step();
    EXPECT_FALSE(ui.back_key_down());
    EXPECT_EQ(probe->seen, frame_hooks(next));
}

// A device hands over its events in the input phase of each frame.
struct ListDevice : InputDevice {
    std::vector<InputEvent>* pending;
    explicit ListDevice(std::vector<InputEvent>* p) : pending(p) {}
    void poll(std::vector<InputEvent>& out) override {
        out.insert(out.end(), pending->begin(), pending->end());
        // Emptied after the hand-over, otherwise the same press would be delivered again in each
        // later frame.
        pending->clear();
    }
};

TEST_F(KeysTest, ADevicesEventsComeBeforePushedOnes) {
    std::vector<InputEvent> pending{InputEvent::key_event(Key::w, true)};
    input.add_device(std::make_unique<ListDevice>(&pending));
    // The order decides the outcome: press then release leaves w up but pressed in this frame. The
    // other way round, w would stay held.
    key(Key::w, false); // pushed: taken after the device's press in the same phase
    step();
    EXPECT_TRUE(input.key_down(Key::w));
    EXPECT_FALSE(input.key(Key::w));
    EXPECT_TRUE(pending.empty());
}

// ---- axes and held buttons from the keyboard and the gamepad

struct KeysRow {
    std::vector<Key> held;
    float horizontal, vertical;
    bool horizontal_held, vertical_held;
};

TEST_F(KeysTest, ArrowsAndWasdFeedTheAxesAndHoldTheirButtons) {
    // Opposite keys add up: a gives -1 and d gives 1, which makes 0, yet either one is enough to
    // hold the button. The last row has keys that belong to neither axis.
    const std::vector<KeysRow> rows = {
        {{Key::d}, 1, 0, true, false},
        {{Key::right}, 1, 0, true, false},
        {{Key::a}, -1, 0, true, false},
        {{Key::left}, -1, 0, true, false},
        {{Key::w}, 0, 1, false, true},
        {{Key::up}, 0, 1, false, true},
        {{Key::s}, 0, -1, false, true},
        {{Key::down}, 0, -1, false, true},
        {{Key::a, Key::d}, 0, 0, true, false}, // both ways: no movement, button held
        {{Key::w, Key::right}, 1, 1, true, true},
        {{Key::space, Key::e}, 0, 0, false, false},
    };
    for (const KeysRow& row : rows) {
        for (Key k : row.held) key(k, true);
        step();
        const std::string name(key_name(row.held[0]));
        EXPECT_EQ(input.axis("Horizontal"), row.horizontal) << name;
        EXPECT_EQ(input.axis("Vertical"), row.vertical) << name;
        EXPECT_EQ(input.button("Horizontal"), row.horizontal_held) << name;
        EXPECT_EQ(input.button("Vertical"), row.vertical_held) << name;
        // Everything is released before the next row, as keys left down would add to its sums.
        for (Key k : row.held) key(k, false);
        step();
        EXPECT_EQ(input.axis("Horizontal"), 0.0f) << name;
        EXPECT_EQ(input.axis("Vertical"), 0.0f) << name;
        EXPECT_FALSE(input.button("Horizontal") || input.button("Vertical")) << name;
    }
}

TEST_F(KeysTest, AGamepadStickFeedsTheAxesOutsideItsDeadZone) {
    // Outside the dead zone the value passes through unchanged: 0.5 reads as exactly 0.5 and is
    // not stretched to make up for the zone.
    input.push(InputEvent::stick_event({0.5f, -1.0f}));
    step();
    EXPECT_EQ(input.axis(Axis::horizontal), 0.5f);
    EXPECT_EQ(input.axis(Axis::vertical), -1.0f);
    EXPECT_TRUE(input.button(Axis::horizontal) && input.button(Axis::vertical));

    // No release event is needed: a new stick position replaces the old one, and inside the dead
    // zone it counts as rest for the axes and the buttons.
    input.push(InputEvent::stick_event({0.1f, -0.15f}));
    step();
    EXPECT_EQ(input.axis(Axis::horizontal), 0.0f);
    EXPECT_EQ(input.axis(Axis::vertical), 0.0f);
    EXPECT_FALSE(input.button(Axis::horizontal) || input.button(Axis::vertical));
}

TEST_F(KeysTest, TheLastDeviceUsedWins) {
    // Stands for an entry of a script. The axis is left at its default, which the 0.25 read from
    // "Horizontal" shows to be the horizontal one.
    InputEvent scripted;
    scripted.kind = Kind::axis;
    scripted.value.x = 0.25f;
    struct Row {
        InputEvent event;
        float horizontal;
    };
    // The rows build on one another, with no key released in between. In the fourth, d and right
    // are both down and still give 1, not 2. In the last, the joystick is let go and the axis
    // reads 0 instead of falling back to those keys.
    const std::vector<Row> rows = {
        {InputEvent::key_event(Key::d, true), 1.0f},
        {InputEvent::stick_event({-0.6f, 0.0f}), -0.6f},
        {InputEvent::joystick_event(true, {0.3f, 0.0f}), 0.3f},
        {InputEvent::key_event(Key::right, true), 1.0f}, // d is still down as well
        {scripted, 0.25f},
        {InputEvent::joystick_event(true, {-0.4f, 0.0f}), -0.4f},
        {InputEvent::joystick_event(false), 0.0f}, // the joystick, used last, is at rest
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        input.push(rows[i].event);
        step();
        EXPECT_FLOAT_EQ(input.axis("Horizontal"), rows[i].horizontal) << "row " << i;
    }
    // Keys held all along still hold the button, whichever source the axis reads.
    EXPECT_TRUE(input.button("Horizontal"));
}

TEST_F(KeysTest, OtherNamesReadNothing) {
    key(Key::d, true);
    step();
    EXPECT_EQ(input.axis("Jump"), 0.0f);
    EXPECT_FALSE(input.button("Jump"));
    // The case must match too: "Horizontal" is held at this moment.
    EXPECT_FALSE(input.button("horizontal")); // names are exact
}

} // namespace
} // namespace toni
