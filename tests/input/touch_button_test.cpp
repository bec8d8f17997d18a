/*
 * Tests a pair of on-screen buttons that push one shared axis towards 1 or -1 at a limited speed.
 * While a finger holds a button, each step moves the value towards that button's target; letting
 * go or hiding it sends the value back to 0. A direct nudge moves the value once, without a
 * finger, and ends a return that is under way. The expected values are speed times frame time, 3 /
 * 60 = 0.05 a frame by default.
 */
#include "tests/input/input_fixture.h"

#include "platform/input/touch_button.h"

#include <string>
#include <vector>

namespace toni {
namespace {

using Kind = InputEvent::Kind;

// The driving controls' throttle and brake: a pair on "Vertical".
class TouchButtonTest : public testing::InputTest {
protected:
    TouchButtonTest() {
        throttle = &button("throttle", {800, 100}, 1.0f);
        brake = &button("brake", {900, 100}, -1.0f);
        step();
    }
    TouchButton& button(const std::string& name, Vec2 at, float value) {
        auto& b = element(name, {80, 80}, at).add_component<TouchButton>();
        // The same name on both buttons makes them share one value, so a nudge on the brake also
        // shows on the throttle.
        b.axis_name = "Vertical";
        b.axis_value = value;
        return b;
    }

    TouchButton* throttle = nullptr;
    TouchButton* brake = nullptr;
};

struct NudgeRow {
    float response_speed; // axis units a second
    double frame_time;    // seconds
    float time_scale;
};

TEST_F(TouchButtonTest, HelpSwitchMeMovesThePairsAxisBySpeedTimesFrameTimeInOneStep) {
    // The steps come to 0.05, 0.1, 0.06 and, with the time scale at 0, no movement at all.
    const std::vector<NudgeRow> rows = {
        {3.0f, 1.0 / 60, 1.0f}, {6.0f, 1.0 / 60, 1.0f}, {3.0f, 0.02, 1.0f}, {3.0f, 0.02, 0.0f}};
    for (const NudgeRow& row : rows) {
        brake->response_speed = row.response_speed;
        frame_time = row.frame_time;
        world.set_time_scale(row.time_scale);
        step(); // the new frame time and scale apply from here
        const float step_size =
            static_cast<float>(row.response_speed * row.frame_time * row.time_scale);
        const std::string what = "speed " + std::to_string(row.response_speed) + ", dt " +
                                 std::to_string(row.frame_time) + ", scale " +
                                 std::to_string(row.time_scale);
        brake->help_switch_me(-1);
        EXPECT_NEAR(brake->value(), -step_size, 1e-5f) << what;
        EXPECT_NEAR(throttle->value(), -step_size, 1e-5f) << what; // one shared value
        EXPECT_NEAR(input.axis("Vertical"), -step_size, 1e-5f) << what;
        step(); // nobody holds the buttons: the nudge stays
        EXPECT_NEAR(brake->value(), -step_size, 1e-5f) << what;
        // With 0 as the target the value moves one step of the same size the other way, from -0.05
        // to 0 in the first row, which also resets it for the next.
        brake->help_switch_me(0);
        EXPECT_NEAR(brake->value(), 0.0f, 1e-6f) << what;
    }
}

TEST_F(TouchButtonTest, NudgesStopAtTheTarget) {
    // 30 nudges of 0.05 add up to 1.5, well past the target; the value must stop at exactly -1.
    for (int i = 0; i < 30; ++i) {
        brake->help_switch_me(-1);
        step();
    }
    EXPECT_EQ(brake->value(), -1.0f);
}

TEST_F(TouchButtonTest, AHeldButtonDrivesTheAxisAtItsSpeedAndLettingGoReturnsIt) {
    finger(Kind::pointer_down, {800, 100});
    std::vector<float> held;
    for (int i = 0; i < 3; ++i) {
        step();
        held.push_back(input.axis("Vertical"));
    }
    EXPECT_TRUE(throttle->pressed());
    // 3 units a second at 60 frames a second: 0.05 a frame, from the frame of the touch.
    EXPECT_NEAR(held[0], 0.05f, 1e-5f);
    EXPECT_NEAR(held[2], 0.15f, 1e-5f);
    // A second would bring 3 units, so the axis has long reached its end at 1.
    run_seconds(1.0);
    EXPECT_EQ(input.axis("Vertical"), 1.0f);

    finger(Kind::pointer_up, {800, 100});
    step();
    EXPECT_FALSE(throttle->pressed());
    EXPECT_NEAR(input.axis("Vertical"), 0.95f, 1e-5f);
    run_seconds(1.0);
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
}

TEST_F(TouchButtonTest, TheOtherButtonOfThePairTakesTheAxisTheOtherWay) {
    finger(Kind::pointer_down, {800, 100}, 1);
    run_seconds(0.5);
    finger(Kind::pointer_up, {800, 100}, 1);
    finger(Kind::pointer_down, {900, 100}, 2);
    // From 1 to -1 are 2 units, at most 0.67 seconds at 3 units a second.
    run_seconds(1.0);
    EXPECT_EQ(input.axis("Vertical"), -1.0f);
}

TEST_F(TouchButtonTest, AHiddenButtonLetsGoAndCanStillBeNudged) {
    finger(Kind::pointer_down, {900, 100});
    // Five frames of 0.05 take the brake to -0.25, short of its end, so movement both ways can be
    // seen.
    run_frames(5);
    ASSERT_NEAR(brake->value(), -0.25f, 1e-5f);
    brake->object().set_active(false);
    EXPECT_FALSE(brake->pressed());
    // The hidden button's value still moves with the frames: -0.25 + 0.05 = -0.20.
    step();
    EXPECT_NEAR(brake->value(), -0.20f, 1e-5f); // going back to 0
    brake->help_switch_me(-1);
    // The nudge gave -0.20 - 0.05 = -0.25. Were the return still running, this step would bring it
    // back to -0.20.
    step();
    EXPECT_NEAR(brake->value(), -0.25f, 1e-5f); // the nudge ended the return
}

} // namespace
} // namespace toni
