/*
 * Runs real SDL events through the device that translates them, and checks the result on keys,
 * axes, taps and touch controls. The static helpers fill SDL's queue; step() lets the input system
 * poll the device, which converts codes and coordinates, and the tests then read the input system.
 * SDL itself is started once for the whole suite, so the queue is emptied around each test. SDL
 * counts y down from the top and the UI counts it up from the bottom, so most positions here are
 * written in both ways.
 */
#include "tests/input/input_fixture.h"

#include "platform/input/sdl_input_device.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace toni {
namespace {

// SDL events pushed into SDL's queue (no window: events name window 0, and the device lays
// them on its fallback screen, the fixture's 1000 x 500), read back through the input system.
class SdlInputDeviceTest : public testing::InputTest {
protected:
    static void SetUpTestSuite() {
        // This function hides the base class's one of the same name, so the base setup runs only
        // because it is called here.
        InputTest::SetUpTestSuite();
        // Set before SDL_Init, which is where SDL would install its signal handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    SdlInputDeviceTest() {
        auto device = std::make_unique<SdlInputDevice>(Vec2(1000, 500));
        sdl = device.get();
        input.add_device(std::move(device));
        // The queue belongs to the process: events left by SDL's start or by another test would
        // otherwise reach this test's first step.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~SdlInputDeviceTest() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // Takes a copy because SDL wants a pointer it may write through. A failed assert leaves this
    // helper, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void key(SDL_Keycode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // Just the key code is filled in; the scancode stays 0, so the tests rest on a translation
        // by key code.
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        push(e);
    }
    // SDL's window coordinates: y down from the top.
    static void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the type decides which member holds the position.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    // Normalised coordinates, y down.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        // The id ties motion and lift to the touch that began them, which lets several fingers be
        // down together.
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    static void pad_axis(Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = value;
        push(e);
    }
    static void pad_button(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = button;
        push(e);
    }

    // A button that counts its clicks, `size` units, centred at `at` from the bottom-left.
    int& clickable(const char* name, Vec2 at, Vec2 size = {100, 100}) {
        SceneObject& o = element(name, size, at);
        o.add_component<Image>();
        // The callback and the vector share the counter, so the returned reference stays good
        // until the fixture ends. Growth of the vector moves the pointers, not the integers.
        auto counter = std::make_shared<int>(0);
        counters.push_back(counter);
        o.add_component<Button>().on_click().add([counter] { ++*counter; });
        return *counter;
    }

    SdlInputDevice* sdl = nullptr;
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(SdlInputDeviceTest, KeysBecomeTheGamesKeys) {
    struct Row {
        SDL_Keycode code;
        Key key;
    };
    // Several SDL codes may lead to one game key: Escape and the system's Back key both give
    // escape. Each row is released before the next, so the second of them is again a new press.
    for (Row row :
         {Row{SDLK_w, Key::w}, Row{SDLK_z, Key::z}, Row{SDLK_7, Key::digit_7},
          Row{SDLK_SPACE, Key::space}, Row{SDLK_ESCAPE, Key::escape},
          Row{SDLK_AC_BACK, Key::escape}, Row{SDLK_RETURN, Key::enter}, Row{SDLK_UP, Key::up},
          Row{SDLK_LEFT, Key::left}, Row{SDLK_RSHIFT, Key::shift}, Row{SDLK_LCTRL, Key::control},
          Row{SDLK_F3, Key::f3}, Row{SDLK_F11, Key::f11}}) {
        key(row.code, true);
        step();
        EXPECT_TRUE(input.key(row.key)) << SDL_GetKeyName(row.code);
        EXPECT_TRUE(input.key_down(row.key)) << SDL_GetKeyName(row.code);
        key(row.code, false);
        step();
        EXPECT_FALSE(input.key(row.key)) << SDL_GetKeyName(row.code);
    }
    key(SDLK_d, true);
    step();
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);
    // Here the flag on the event marks it as a repeat, and d is still held from before.
    key(SDLK_d, true, true); // the key repeats: no new press
    step();
    EXPECT_FALSE(input.key_down(Key::d));
    EXPECT_TRUE(input.key(Key::d));
}

TEST_F(SdlInputDeviceTest, TheWindowsOwnEventsStayQueuedForIt) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(window);
    key(SDLK_w, true);
    // The device must take the key event out of the queue and leave the other two in it.
    step();
    EXPECT_TRUE(input.key(Key::w));
    // Room for more than the two expected, so a key event left behind would show up in the count.
    SDL_Event left[4];
    const int n = SDL_PeepEvents(left, 4, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(left[0].type, SDL_QUIT);
    EXPECT_EQ(left[1].type, SDL_WINDOWEVENT);
}

TEST_F(SdlInputDeviceTest, TheMousesLeftButtonTapsWhereItIsWithYUp) {
    int& high = clickable("high", {100, 400}); // SDL's y 100 is 400 from the bottom
    int& low = clickable("low", {100, 100});
    // y 100 from the top is 500 - 100 = 400 from the bottom, which hits "high". The right button
    // is pressed over "low", whose count must stay 0.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    mouse(SDL_MOUSEBUTTONUP, 100, 100);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 400, SDL_BUTTON_RIGHT); // only the left button
    step();
    step();
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
}

TEST_F(SdlInputDeviceTest, AFingerOnTheJoystickAndAnotherOnAButtonWorkAtOnce) {
    SceneObject& pad = element("joystick", {200, 200}, {150, 150});
    pad.add_component<VirtualJoystick>();
    auto& throttle = element("throttle", {100, 100}, {850, 100}).add_component<TouchButton>();
    throttle.axis_name = "Throttle";
    int& jump = clickable("Jump", {700, 300});
    step();

    // Normalised, y down: the joystick's centre is (0.15, 0.7), the throttle's (0.85, 0.8).
    finger(SDL_FINGERDOWN, 1001, 0.15f, 0.7f);
    finger(SDL_FINGERDOWN, 2002, 0.85f, 0.8f);
    step();
    // y 0.5 is 250 from the bottom, 100 above the centre at 150. The joystick is 200 units wide,
    // so its radius is 100 and the deflection 1.
    finger(SDL_FINGERMOTION, 1001, 0.15f, 0.5f); // 100 pixels up: full deflection
    finger(SDL_FINGERDOWN, 3003, 0.7f, 0.4f);    // a third finger taps Jump
    finger(SDL_FINGERUP, 3003, 0.7f, 0.4f);
    run_frames(30);
    EXPECT_TRUE(input.joystick_moved());
    EXPECT_NEAR(input.axis("Vertical"), 1.0f, 1e-5f);
    EXPECT_TRUE(throttle.pressed());
    EXPECT_GT(input.axis("Throttle"), 0.0f);
    EXPECT_EQ(jump, 1);

    // Lifting one finger must end its own control and no other.
    finger(SDL_FINGERUP, 1001, 0.15f, 0.5f);
    step();
    EXPECT_FALSE(input.joystick_moved());
    EXPECT_TRUE(throttle.pressed()); // the other finger still holds it
    finger(SDL_FINGERUP, 2002, 0.85f, 0.8f);
    step();
    EXPECT_FALSE(throttle.pressed());
}

TEST_F(SdlInputDeviceTest, AGamepadsStickWalksAndItsButtonsPressTheActionKeys) {
    // SDL gives a stick pushed up a negative y, so the sign turns around. The lowest 16-bit value
    // has to read as exactly 1.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed away from the player
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    step();
    EXPECT_EQ(input.axis("Vertical"), 1.0f);
    // 16384 is half of the range to within the tolerance, whether the device divides by 32767 or
    // 32768.
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-4f);
    EXPECT_TRUE(input.button("Vertical"));
    // The keyboard, used last, takes the axis back; the stick, moved again, takes it back.
    key(SDLK_s, true);
    step();
    EXPECT_EQ(input.axis("Vertical"), -1.0f);
    // The s key is still down, so -0.5 instead of -1 shows that the stick has the axis again.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 16384); // pulled halfway back
    step();
    EXPECT_NEAR(input.axis("Vertical"), -0.5f, 1e-4f);

    struct Row {
        Uint8 button;
        Key key;
    };
    for (Row row :
         {Row{SDL_CONTROLLER_BUTTON_A, Key::space}, Row{SDL_CONTROLLER_BUTTON_B, Key::f},
          Row{SDL_CONTROLLER_BUTTON_X, Key::control}, Row{SDL_CONTROLLER_BUTTON_Y, Key::e},
          Row{SDL_CONTROLLER_BUTTON_START, Key::escape},
          Row{SDL_CONTROLLER_BUTTON_DPAD_UP, Key::up}}) {
        // Buttons arrive as key presses, so game code that reads keys works with a gamepad
        // unchanged.
        pad_button(row.button, true);
        step();
        EXPECT_TRUE(input.key_down(row.key)) << int(row.button);
        pad_button(row.button, false);
        step();
        EXPECT_FALSE(input.key(row.key)) << int(row.button);
    }
}

TEST_F(SdlInputDeviceTest, ABoundKeyTapsTheFirstOfItsControlsThatTakesATap) {
    int& take = clickable("Take car", {100, 100});
    int& leave = clickable("Leave car", {300, 100});
    // The order of binding is the order of trying. Both controls can take a tap at first, and just
    // the first gets it.
    input.bind_key(Key::e, "Take car");
    input.bind_key(Key::e, "Leave car");
    pad_button(SDL_CONTROLLER_BUTTON_Y, true);
    // Queued with the press for the same frame, in which the key must still count as pressed.
    pad_button(SDL_CONTROLLER_BUTTON_Y, false);
    step();
    EXPECT_EQ(take, 1);
    EXPECT_EQ(leave, 0);
    // A hidden control takes no tap, so the same key now falls through to "Leave car".
    world.find("Take car")->set_active(false); // at the wheel
    key(SDLK_e, true);
    step();
    EXPECT_EQ(take, 1);
    EXPECT_EQ(leave, 1);
}

} // namespace
} // namespace toni
