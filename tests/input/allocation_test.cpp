/*
 * Checks that frames with a held key, two fingers, a playing script and a running recording make
 * no heap allocations. Setup and a few warm-up frames come first, and only the frames inside the
 * counted lambda are measured.
 */
#include "tests/input/input_fixture.h"
#include "tests/support/allocation_count.h"

#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"

#include <functional>

namespace toni {
namespace {

using Kind = InputEvent::Kind;

class InputAllocationTest : public testing::InputTest {};

// Recorded too: the recording appends to storage it reserved.
TEST_F(InputAllocationTest, FramesOfBusyControlsAllocateNothing) {
    SceneObject& pad = element("joystick", {240, 240}, {170, 170});
    SceneObject& knob = element("knob", {100, 100}, {0, 0}, &pad);
    pad.add_component<VirtualJoystick>().knob = &knob;
    auto& throttle = element("throttle", {80, 80}, {800, 100}).add_component<TouchButton>();
    throttle.axis_name = "Vertical";
    auto& brake = element("brake", {80, 80}, {900, 100}).add_component<TouchButton>();
    brake.axis_name = "Vertical";
    brake.axis_value = -1;
    // A long script: the frames below play some of it.
    std::string events;
    // Spreads 200 axis entries from 0.5 s to 2.49 s, with values cycling from 0 to 0.95 in steps
    // of 0.05.
    for (int i = 0; i < 200; ++i)
        events += std::string(i ? "," : "") + R"({"time": )" + std::to_string(0.5 + 0.01 * i) +
                  R"(, "axis": "Horizontal", "value": )" + std::to_string((i % 20) / 20.0) + "}";
    input.play_script(parse_input_script(R"({"events": [)" + events + "]}", "busy.json"));
    key(Key::w, true);
    finger(Kind::pointer_down, {170, 170}, 1);
    finger(Kind::pointer_down, {800, 100}, 2);
    input.start_recording();
    // Warm-up: storage that grows on first use does so here, outside the count.
    run_frames(3);

    int frame = 0;
    const long counted = testing::allocations_during([&] {
        for (; frame < 120; ++frame) {
            finger(Kind::pointer_move, {170.0f + frame % 50, 170.0f - frame % 30}, 1);
            key(Key::space, frame % 2 == 0);
            if (frame % 10 == 0) brake.help_switch_me(-1);
            step();
        }
    });
    EXPECT_EQ(counted, 0);
    // Guards against an empty pass: a count of zero means little if the finger never moved the
    // joystick.
    EXPECT_TRUE(input.joystick_moved());
}

} // namespace
} // namespace toni
