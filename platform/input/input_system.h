#pragma once

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/input/input_device.h"
#include "platform/input/input_recording.h"
#include "platform/input/input_script.h"
#include "platform/input/keys.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

class SceneObject;
class TouchButton;
class UiSystem;
class VirtualJoystick;
struct ScreenRect;

// The player's controls, refreshed once a frame in the input phase: the axes "Horizontal" and
// "Vertical", the held buttons of the same names, the keys, the on-screen joystick and the touch
// buttons.
//
// Sources: the keyboard (the arrows and W A S D feed the axes), a gamepad's left stick, the
// on-screen joystick, touch buttons on an axis, and scripted input (an input script, or code
// through push()). Each axis reads the source used last: a source is used when a key feeding
// the axis goes down, a stick or a script moves the axis off 0, a finger touches or moves the
// joystick, or a touch button on the axis is pressed or nudged.
//
// A finger going down on the screen goes to the on-screen joystick under it, else to the touch
// button under it, else to the UI as a tap. Escape (the phone's back key) going down also
// presses the UI's back key, which reads down in the frame after this input phase; a key bound
// to controls taps the first of them that takes a tap.
//
// Each input phase takes, in this order: the devices' events, what was pushed (events and taps,
// in the order they came), then the script's entries that are due. A recording keeps all of it
// with the frame's real time; while a script on the frame clock plays (a replay), the devices'
// events are dropped, so that the recording alone drives the run.
class InputSystem : public System {
public:
    InputSystem();
    ~InputSystem() override;

    // ---- sources
    void add_device(std::unique_ptr<InputDevice> device);
    // Taken in the next input phase, after the devices' events.
    void push(const InputEvent& event);
    // Taps the UI control at an object path in the next input phase, in turn with push()ed
    // events; a path nothing takes is an error line.
    void push_tap(std::string_view path);
    // Plays the script from now on, in place of any other; an entry plays in the input phase of
    // the first frame whose time (on the script's clock) has reached the entry's.
    void play_script(InputScript script);
    bool script_finished() const { return next_entry_ >= script_.entries.size(); }
    // The next frame belongs to a script on the frame clock (a replay): until its entries and
    // its frame times are used up, devices are not heard.
    bool replaying() const {
        return script_.clock == InputScript::Clock::frame &&
               (!script_finished() || script_frame_ < script_frames_);
    }

    // A press of `key` (from any source) also taps the first of its controls, by object name or
    // path, that takes a tap then: the keyboard's and a gamepad's way to the on-screen buttons.
    void bind_key(Key key, std::string control);

    // ---- recording (see InputRecording): from the next input phase on, every frame
    void start_recording();
    const InputRecording* recording() const { return recording_.get(); }
    // Ends the recording and hands it over (null when none was made).
    std::unique_ptr<InputRecording> take_recording() { return std::move(recording_); }

    // ---- reads
    // "Horizontal" or "Vertical": -1..1 from the source used last. Another name: the value of
    // the touch buttons' axis of that name. 0 when there is no such axis.
    float axis(std::string_view name) const;
    float axis(Axis axis) const;
    // True while a key feeding that axis is held, the gamepad's stick is off centre on it, or a
    // script holds it. False for any other name (and on a phone, where nothing holds them).
    bool button(std::string_view name) const;
    bool button(Axis axis) const;
    bool key(Key key) const { return held_[index(key)]; }
    // Went down: true throughout the first frame whose input phase took the press (from that
    // input phase on), false in later frames.
    bool key_down(Key key) const;
    // A finger rests on the on-screen joystick, deflected or not.
    bool joystick_moved() const { return joystick_touched_; }
    Vec2 joystick_deflection() const { return joystick_deflection_; } // unit circle, y up

    // Values inside this distance from the centre of a gamepad's stick read 0.
    static constexpr float k_stick_dead_zone = 0.2f;

    void input_phase() override;
    void on_scene_unloaded() override;

private:
    friend class VirtualJoystick;
    friend class TouchButton;

    enum Source : uint8_t { keyboard, gamepad, joystick, touch, scripted, source_count };
    struct AxisSources {
        std::array<float, source_count> value{};
        std::array<uint64_t, source_count> used{}; // when each was used last (0: never)
    };
    // The value the touch buttons of one axis name share.
    struct VirtualAxis {
        std::string name;
        float value = 0.0f;
        int holders = 0;        // fingers on buttons of this axis
        bool returning = false; // let go: going back to 0
        float return_speed = 0.0f;
        int main = -1; // the Axis this name feeds, or -1
    };
    struct Capture {
        bool in_use = false;
        int pointer = 0;
        VirtualJoystick* joystick = nullptr;
        TouchButton* button = nullptr;
    };

    static size_t index(Key key) { return static_cast<uint8_t>(key); }

    struct Pushed {
        InputEvent event;
        bool tap = false;
        uint32_t text_at = 0, text_size = 0; // tap: the path in pushed_text_
    };
    struct Binding {
        Key key;
        std::string control;
    };

    void apply(const InputEvent& e);
    // Taps the control at `path`; when none takes it, an error line naming the tap `as` (none
    // for an empty `as`).
    bool tap(std::string_view path, std::string_view as);
    void log_untaken(std::string_view path, std::string_view as);
    void record_screen();
    void play_due_entries();
    void press_key(Key key);
    void release_key(Key key);
    void set_joystick(bool touched, Vec2 deflection);
    void pointer_down(int pointer, Vec2 point);
    void pointer_move(int pointer, Vec2 point);
    void pointer_up(int pointer);
    Capture* capture_of(int pointer);
    void move_touch_axes(float dt);
    void use(int axis, Source source) { axes_[axis].used[source] = ++uses_; }
    float keyboard_axis(int axis) const;
    bool keyboard_holds(int axis) const;
    UiSystem* ui();

    // the on-screen controls
    void add_joystick(VirtualJoystick& j);
    void remove_joystick(VirtualJoystick& j);
    void add_button(TouchButton& b);
    void remove_button(TouchButton& b);
    int virtual_axis(std::string_view name); // made on first use
    float virtual_axis_value(std::string_view name) const;
    void nudge(int axis, float target, float max_step);
    void use_joystick_axes();
    bool rect_of(const SceneObject& element, ScreenRect& out);
    void show_joystick();

    std::vector<std::unique_ptr<InputDevice>> devices_;
    std::vector<InputEvent> events_; // this input phase's, reused
    std::vector<Pushed> pushed_;
    std::string pushed_text_;
    InputScript script_;
    size_t next_entry_ = 0;
    uint64_t script_frame_ = 0;  // input phases since the script started
    uint64_t script_frames_ = 0; // the frames its frame times cover
    std::vector<Binding> bindings_;
    std::unique_ptr<InputRecording> recording_;
    Vec2 recorded_screen_{0.0f}; // the UI's screen size the recording last noted

    std::bitset<k_key_count> held_, down_;
    uint64_t down_frame_ = 0; // the frame whose input phase took the presses in down_

    std::array<AxisSources, k_axis_count> axes_{};
    std::array<bool, k_axis_count> scripted_held_{};
    uint64_t uses_ = 0;

    bool joystick_touched_ = false;
    Vec2 joystick_deflection_{0.0f};

    std::vector<VirtualAxis> virtual_axes_;
    std::vector<VirtualJoystick*> joysticks_; // enabled ones, in the order they came
    std::vector<TouchButton*> buttons_;
    std::array<Capture, 10> captures_{}; // one per finger on a joystick or button

    UiSystem* ui_ = nullptr;
    bool ui_looked_up_ = false;
};

} // namespace toni
