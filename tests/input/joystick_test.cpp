/*
 * Drives an on-screen joystick with simulated fingers and checks the axes, the moved flag and the
 * knob together. A finger event waits in the input system until the next step, when the joystick
 * turns the finger's offset from its centre into a deflection of at most length 1. Tests therefore
 * push, step and then read; hiding the joystick or registering its axes again takes effect at
 * once, without a step.
 */
#include "tests/input/input_fixture.h"

#include "platform/input/virtual_joystick.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

#include <cmath>
#include <vector>

namespace toni {
namespace {

using Kind = InputEvent::Kind;

// The joystick of the mission scenes: 240 units wide, centred at (170, 170), a knob inside.
class JoystickTest : public testing::InputTest {
protected:
    JoystickTest() {
        // The touch offsets in the tests are measured from this position, so it has to agree with
        // k_centre.
        SceneObject& pad = element("joystick", {240, 240}, {170, 170});
        pad.add_component<Image>();
        knob = &element("knob", {100, 100}, {0, 0}, &pad);
        joystick = &pad.add_component<VirtualJoystick>();
        joystick->knob = knob;
        // One frame passes before any finger arrives, so tests start from a joystick that has
        // already been through a step.
        step();
    }
    // The position is relative to the pad, so (0, 0) is the knob at rest in the middle.
    Vec2 knob_position() const { return knob->get_component<RectTransform>()->anchored_position(); }

    SceneObject* knob = nullptr;
    VirtualJoystick* joystick = nullptr;
    static constexpr Vec2 k_centre{170, 170};
};

struct DeflectionRow {
    const char* what;
    Vec2 offset;     // pixels from the centre
    // With 0 the joystick uses half of its own 240 units, which is 120.
    float radius;    // the field
    Vec2 deflection; // expected
};

TEST_F(JoystickTest, AFingerDeflectsTheAxesByItsOffsetOverTheRadiusWithinTheUnitCircle) {
    const float diagonal = std::sqrt(0.5f);
    // The deflection is the offset divided by the radius, shortened to length 1 when longer. The
    // corner gives 119 / 120 = 0.99 on both axes, a length of 1.40, so each axis drops to 0.707.
    // With a radius of 60, an offset of 90 gives 1.5, which becomes 1.
    const std::vector<DeflectionRow> rows = {
        {"resting at the centre", {0, 0}, 0, {0, 0}},
        {"half way right", {60, 0}, 0, {0.5f, 0}},
        {"half way down", {0, -60}, 0, {0, -0.5f}},
        {"the rim, up left", {-120, 0}, 0, {-1, 0}},
        {"just inside the rim", {0, 119}, 0, {0, 119.0f / 120}},
        {"a corner: clamped to the circle", {119, 119}, 0, {diagonal, diagonal}},
        {"a smaller radius", {30, 0}, 60, {0.5f, 0}},
        {"beyond a smaller radius", {90, 0}, 60, {1, 0}},
    };
    for (const DeflectionRow& row : rows) {
        joystick->radius = row.radius;
        finger(Kind::pointer_down, k_centre + row.offset);
        step();
        EXPECT_TRUE(input.joystick_moved()) << row.what;
        EXPECT_NEAR(input.axis("Horizontal"), row.deflection.x, 1e-5f) << row.what;
        EXPECT_NEAR(input.axis("Vertical"), row.deflection.y, 1e-5f) << row.what;
        const float radius_units = row.radius > 0 ? row.radius : 120.0f;
        // The knob follows the clamped deflection, not the finger: for an offset of 90 with a
        // radius of 60 it stops 60 units from the centre.
        EXPECT_NEAR(glm::length(knob_position() - row.deflection * radius_units), 0.0f, 1e-3f)
            << row.what;
        // On a phone the joystick holds no button: the pressed flag stands for it.
        EXPECT_FALSE(input.button("Horizontal") || input.button("Vertical")) << row.what;
        // Lifting the finger ends the row at rest, so the next row's press starts a new touch with
        // its own radius.
        finger(Kind::pointer_up, k_centre + row.offset);
        step();
        EXPECT_FALSE(input.joystick_moved()) << row.what;
        EXPECT_EQ(input.axis("Horizontal"), 0.0f) << row.what;
        EXPECT_EQ(input.axis("Vertical"), 0.0f) << row.what;
        EXPECT_EQ(knob_position(), Vec2(0.0f)) << row.what;
    }
}

TEST_F(JoystickTest, TheFingerDragsTheDeflectionAnywhereUntilItLifts) {
    finger(Kind::pointer_down, k_centre + Vec2(10, 0));
    step();
    // The offset counts from the joystick's centre, not from where the finger landed. Measured
    // from the landing point, this move would leave -10 / 120 on the horizontal axis instead of 0.
    finger(Kind::pointer_move, k_centre + Vec2(0, 60));
    step();
    EXPECT_NEAR(input.axis("Vertical"), 0.5f, 1e-5f);
    EXPECT_NEAR(input.axis("Horizontal"), 0.0f, 1e-5f);
    // 730 units to the right of the centre, clamped to a full 1.
    finger(Kind::pointer_move, {900, 170}); // far off the element: still this joystick's finger
    step();
    EXPECT_NEAR(input.axis("Horizontal"), 1.0f, 1e-5f);
    EXPECT_TRUE(input.joystick_moved());
}

TEST_F(JoystickTest, AFingerElsewhereTapsTheUiAndLeavesTheJoystickAlone) {
    SceneObject& jump = element("Jump", {100, 100}, {800, 100});
    jump.add_component<Image>();
    int clicks = 0;
    jump.add_component<Button>().on_click().add([&] { ++clicks; });
    finger(Kind::pointer_down, {800, 100});
    step();
    // The click is counted with the finger's press; the lift further down must not add a second
    // one.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(input.joystick_moved());
    finger(Kind::pointer_up, {800, 100});
    step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(JoystickTest, HidingTheJoystickLetsGoOfIt) {
    finger(Kind::pointer_down, k_centre + Vec2(60, 0));
    step();
    ASSERT_TRUE(input.joystick_moved());
    // The axes are read straight after this call, so letting go cannot wait for the next input
    // phase.
    joystick->object().set_active(false);
    EXPECT_FALSE(input.joystick_moved());
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
    // Its finger lifting later changes nothing; a finger on the hidden joystick misses it.
    finger(Kind::pointer_up, k_centre);
    // Another finger id, so this is a new touch and not the first finger coming back.
    finger(Kind::pointer_down, k_centre, 2);
    step();
    EXPECT_FALSE(input.joystick_moved());
}

TEST_F(JoystickTest, RegisteringItsAxesAgainTakesThemBackFromOtherControls) {
    key(Key::d, true);
    step();
    ASSERT_EQ(input.axis("Horizontal"), 1.0f);
    // Nothing is stepped afterwards: registering alone makes the joystick the source of the axis,
    // though d is still down.
    joystick->register_virtual_axes();
    EXPECT_EQ(input.axis("Horizontal"), 0.0f); // the joystick, at rest
    EXPECT_TRUE(input.button("Horizontal"));   // the key still holds the button
}

} // namespace
} // namespace toni
