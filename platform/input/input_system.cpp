/*
 * Turns raw input into axis values, held keys, joystick deflection and UI taps once a frame.
 * input_phase() takes device events, pushed entries and due script entries in that order; events
 * pass through apply(), which updates the state the read methods look at, while taps by path go
 * straight to the UI. Sources are kept apart: use() gives the one in use a rising stamp, and
 * axis() answers from the source with the highest. A finger on an on-screen control owns a slot in
 * captures_ from pointer_down() to pointer_up(). Touch axes are eased last, so a press taken this
 * phase already moves them.
 */
#include "platform/input/input_system.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace toni {
namespace {

// Indexed by Axis value. The same index picks x (0) or y (1) of a stick or joystick vector, so
// this order, k_axis_keys and Axis must agree.
constexpr std::string_view k_axis_names[k_axis_count] = {"Horizontal", "Vertical"};

// The name of a pushed tap in its error line.
constexpr std::string_view k_pushed_tap = "input: pushed tap";

// The keys that push each axis up and down: the arrows and W A S D.
struct AxisKeys {
    Key positive[2];
    Key negative[2];
};
constexpr AxisKeys k_axis_keys[k_axis_count] = {
    {{Key::right, Key::d}, {Key::left, Key::a}},
    {{Key::up, Key::w}, {Key::down, Key::s}},
};

int axis_named(std::string_view name) {
    for (int a = 0; a < k_axis_count; ++a)
        if (name == k_axis_names[a]) return a;
    return -1;
}

// The axis a key pushes in either direction, or -1. No key stands in two rows, so the first match
// is the only one.
int axis_fed_by(Key key) {
    for (int a = 0; a < k_axis_count; ++a)
        for (int i = 0; i < 2; ++i)
            if (k_axis_keys[a].positive[i] == key || k_axis_keys[a].negative[i] == key) return a;
    return -1;
}

// Infinities end at -1 or 1. NaN fails both comparisons and v == v as well, so it becomes 0
// instead of sticking in an axis.
float clamp_axis(float v) {
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v == v ? v : 0.0f; // NaN: 0
}

// Lands exactly on the target when it is within one step: 0.9 towards 1 by 0.3 gives 1, not 1.2.
// move_touch_axes() relies on this to compare with 0. A step of 0 or less leaves the value alone,
// even at a paused frame's zero time.
float move_towards(float value, float target, float max_step) {
    if (max_step <= 0.0f) return value;
    if (std::fabs(target - value) <= max_step) return target;
    return value + (target > value ? max_step : -max_step);
}

Vec2 within_unit_circle(Vec2 v) {
    // Clamping first removes NaN and infinities, so the length below is finite. (1, 1) has length
    // 1.41 and becomes about (0.71, 0.71); shorter vectors keep their length.
    v = Vec2(clamp_axis(v.x), clamp_axis(v.y));
    const float length = glm::length(v);
    return length > 1.0f ? v / length : v;
}

} // namespace

InputSystem::InputSystem() {
    events_.reserve(64);
    pushed_.reserve(64);
    pushed_text_.reserve(1024);
    virtual_axes_.reserve(8);
    joysticks_.reserve(2);
    buttons_.reserve(8);
}

InputSystem::~InputSystem() {
    // Controls that outlive the system must not reach back into it.
    for (VirtualJoystick* j : joysticks_) j->system_ = nullptr;
    for (TouchButton* b : buttons_) b->system_ = nullptr;
}

// ---- sources

void InputSystem::add_device(std::unique_ptr<InputDevice> device) {
    devices_.push_back(std::move(device));
}

void InputSystem::push(const InputEvent& event) {
    pushed_.push_back({event});
}

void InputSystem::push_tap(std::string_view path) {
    // The offset is taken before the append: tapping "a/b" and then "c" stores (0, 3) and (3, 1).
    // Offsets stay right when the string reallocates, which views would not.
    pushed_.push_back({InputEvent{}, true, static_cast<uint32_t>(pushed_text_.size()),
                       static_cast<uint32_t>(path.size())});
    pushed_text_.append(path);
}

void InputSystem::play_script(InputScript script) {
    script_ = std::move(script);
    next_entry_ = 0;
    script_frame_ = 0;
    // Reads script_, so it must follow the move above. replaying() needs this count to stay true
    // after the last entry while frame times remain.
    script_frames_ = FrameTimes(script_.frame_times).total_frames();
}

void InputSystem::bind_key(Key key, std::string control) {
    bindings_.push_back({key, std::move(control)});
}

void InputSystem::start_recording() {
    recording_ = std::make_unique<InputRecording>();
    // No screen size noted yet: the first recorded frame notes the current one, unless that is 0
    // by 0 itself.
    recorded_screen_ = Vec2(0.0f);
}

// ---- the input phase

void InputSystem::input_phase() {
    const uint64_t frame = world().frame_count();
    // Presses are cleared once per frame number, so a second input phase within the same frame
    // keeps those already taken.
    if (down_frame_ != frame) {
        down_.reset();
        down_frame_ = frame;
    }
    // Asked before the counter moves on, because replaying() speaks of the coming frame. With 3
    // frame times and no entries left, phases 1 to 3 see counts 0 to 2 and replay; the fourth sees
    // 3 and hears the devices.
    const bool replay = replaying();
    ++script_frame_;
    if (recording_) {
        // The frame is opened first, and the screen size noted before any event, so that what
        // follows belongs to this frame and this layout.
        recording_->begin_frame(world().unscaled_delta_ticks());
        record_screen();
    }
    events_.clear();
    for (auto& device : devices_) device->poll(events_);
    // Devices are polled even in a replay and their events thrown away; otherwise they would pile
    // up and arrive together when it ends.
    if (replay) events_.clear();
    for (const InputEvent& e : events_) {
        // The recording gets the event as it came, before apply() clamps it or cuts the dead zone.
        if (recording_) recording_->add(e);
        apply(e);
    }
    // A tap may push more: only what was there when the phase began plays now.
    const size_t pushed = pushed_.size();
    for (size_t i = 0; i < pushed; ++i) {
        // A copy, because handling an entry may push more and move the vector's storage.
        const Pushed p = pushed_[i];
        if (!p.tap) {
            if (recording_) recording_->add(p.event);
            apply(p.event);
            continue;
        }
        const std::string_view path = std::string_view(pushed_text_).substr(p.text_at, p.text_size);
        if (recording_) recording_->add_tap(path, k_pushed_tap);
        tap(path, k_pushed_tap);
    }
    pushed_.erase(pushed_.begin(), pushed_.begin() + static_cast<std::ptrdiff_t>(pushed));
    // Entries pushed during the loop still hold offsets into this text, so it can be dropped only
    // when none are left.
    if (pushed_.empty()) pushed_text_.clear();
    play_due_entries();
    move_touch_axes(world().delta_time());
}

bool InputSystem::tap(std::string_view path, std::string_view as) {
    UiSystem* u = ui();
    const bool taken = u && u->tap(path);
    // An empty name keeps the failure quiet here; play_due_entries() uses that to build the name
    // and log it itself.
    if (!taken && !as.empty()) log_untaken(path, as);
    return taken;
}

void InputSystem::log_untaken(std::string_view path, std::string_view as) {
    log_error(std::string(as) + ": no control takes a tap at \"" + std::string(path) + "\"");
}

// The UI's layout decides what a pointer lands on, so the recording keeps the screen size.
void InputSystem::record_screen() {
    UiSystem* u = ui();
    // Compared with the last noted size, so an unchanged screen adds nothing to the recording.
    if (!u || u->screen_size() == recorded_screen_) return;
    recorded_screen_ = u->screen_size();
    recording_->add_screen(recorded_screen_);
}

void InputSystem::apply(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    const int a = static_cast<int>(e.axis);
    switch (e.kind) {
    case Kind::key_down:
        press_key(e.key);
        break;
    case Kind::key_up:
        release_key(e.key);
        break;
    case Kind::stick:
        for (int i = 0; i < k_axis_count; ++i) {
            float v = clamp_axis(e.value[i]);
            // The dead zone works on each axis alone: (0.1, 0.9) becomes (0, 0.9), and a value of
            // exactly 0.2 passes. What passes is not rescaled.
            if (std::fabs(v) < k_stick_dead_zone) v = 0.0f;
            // Only a changed value claims the axis. A stick held still, or an event that moves
            // just the other axis, does not take it back from a source used since.
            if (v != 0.0f && v != axes_[i].value[gamepad]) use(i, gamepad);
            axes_[i].value[gamepad] = v;
        }
        break;
    case Kind::pointer_down:
        pointer_down(e.pointer, e.value);
        break;
    case Kind::pointer_move:
        pointer_move(e.pointer, e.value);
        break;
    case Kind::pointer_up:
        pointer_up(e.pointer);
        break;
    case Kind::axis: {
        const float v = clamp_axis(e.value.x);
        // Unlike the stick, a script claims the axis with each non-zero value, even a repeated
        // one. A 0 stores the value but leaves the stamps alone.
        if (v != 0.0f) use(a, scripted);
        axes_[a].value[scripted] = v;
        break;
    }
    case Kind::button_down:
        scripted_held_[a] = true;
        break;
    case Kind::button_up:
        scripted_held_[a] = false;
        break;
    case Kind::joystick_touch:
        set_joystick(true, within_unit_circle(e.value));
        break;
    case Kind::joystick_release:
        set_joystick(false, Vec2(0.0f));
        break;
    }
}

void InputSystem::play_due_entries() {
    if (script_finished()) return;
    Ticks now = 0;
    switch (script_.clock) {
    case InputScript::Clock::game:
        now = world().now_ticks();
        break;
    case InputScript::Clock::real:
        now = seconds_to_ticks(world().unscaled_time());
        break;
    case InputScript::Clock::frame:
        // input_phase() has already counted this phase, so the first phase after play_script() is
        // frame 1 and plays entries timed 0 or 1.
        now = static_cast<Ticks>(script_frame_);
        break;
    }
    // Stops at the first entry that is not due, so entries must be in time order; a late one would
    // hold back those behind it. Several due entries play in one phase.
    while (next_entry_ < script_.entries.size() && script_.entries[next_entry_].time <= now) {
        const InputScript::Entry& entry = script_.entries[next_entry_++];
        switch (entry.action) {
        case InputScript::Entry::Action::event:
            if (recording_) recording_->add(entry.event);
            apply(entry.event);
            break;
        // Down and up within one phase: key() reads false afterwards, but key_down() stays true
        // for the frame because release_key() leaves down_ alone.
        case InputScript::Entry::Action::press:
            if (recording_) recording_->add_press(entry.event.key);
            press_key(entry.event.key);
            release_key(entry.event.key);
            break;
        case InputScript::Entry::Action::tap:
            if (!entry.tap_as.empty()) {
                if (recording_) recording_->add_tap(entry.tap, entry.tap_as);
                tap(entry.tap, entry.tap_as);
                break;
            }
            // The entry's name is made only when it is needed.
            if (const bool taken = tap(entry.tap, {}); recording_ || !taken) {
                const std::string as =
                    script_.source + ": events[" + std::to_string(entry.index) + "].tap";
                if (recording_) recording_->add_tap(entry.tap, as);
                if (!taken) log_untaken(entry.tap, as);
            }
            break;
        case InputScript::Entry::Action::screen:
            // The size is set before it is recorded, since record_screen() reads it back from the
            // UI.
            if (UiSystem* u = ui()) u->set_screen_size(entry.event.value);
            if (recording_) record_screen();
            break;
        }
    }
}

void InputSystem::press_key(Key key) {
    if (key == Key::none || held_[index(key)]) return; // a held key repeating is no new press
    held_[index(key)] = true;
    down_[index(key)] = true;
    // The stamp outlives the key: after release the keyboard is still the latest source and the
    // axis reads 0 until another is used.
    if (const int a = axis_fed_by(key); a >= 0) use(a, keyboard);
    if (key == Key::escape)
        if (UiSystem* u = ui()) u->press_back();
    // Bindings are tried in the order they were made. One whose control refuses the tap passes the
    // key on to the next; the first that takes it ends the search.
    for (const Binding& b : bindings_)
        if (b.key == key)
            if (UiSystem* u = ui(); u && u->tap(b.control)) break;
}

void InputSystem::release_key(Key key) {
    held_[index(key)] = false;
}

bool InputSystem::key_down(Key key) const {
    // The frame check matters before this frame's input phase has run, when down_ still holds the
    // presses of an earlier frame.
    return down_[index(key)] && down_frame_ == world().frame_count();
}

// ---- reads

float InputSystem::keyboard_axis(int a) const {
    const AxisKeys& keys = k_axis_keys[a];
    const bool up = held_[index(keys.positive[0])] || held_[index(keys.positive[1])];
    const bool down = held_[index(keys.negative[0])] || held_[index(keys.negative[1])];
    // Opposite keys cancel: left and right together give 1 - 1 = 0. Two keys for the same
    // direction still give 1.
    return (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f);
}

// Differs from keyboard_axis() when opposite keys are held: the axis reads 0, yet this is true.
bool InputSystem::keyboard_holds(int a) const {
    const AxisKeys& keys = k_axis_keys[a];
    for (int i = 0; i < 2; ++i)
        if (held_[index(keys.positive[i])] || held_[index(keys.negative[i])]) return true;
    return false;
}

float InputSystem::axis(Axis which) const {
    const int a = static_cast<int>(which);
    const AxisSources& s = axes_[a];
    int latest = -1;
    uint64_t when = 0;
    // Stamps come from one counter and are never equal. With keyboard at 7 and joystick at 5 the
    // keyboard answers; if all are 0, no source was used and the axis reads 0.
    for (int source = 0; source < source_count; ++source)
        if (s.used[source] > when) {
            when = s.used[source];
            latest = source;
        }
    switch (latest) {
    case keyboard:
        return keyboard_axis(a);
    case joystick:
        return joystick_deflection_[a];
    case touch:
        // Names in virtual_axes_ are unique, so at most one entry feeds this axis.
        for (const VirtualAxis& v : virtual_axes_)
            if (v.main == a) return v.value;
        return 0.0f;
    case gamepad:
    case scripted:
        return s.value[latest];
    default:
        return 0.0f;
    }
}

float InputSystem::axis(std::string_view name) const {
    if (const int a = axis_named(name); a >= 0) return axis(static_cast<Axis>(a));
    return virtual_axis_value(name);
}

float InputSystem::virtual_axis_value(std::string_view name) const {
    for (const VirtualAxis& v : virtual_axes_)
        if (v.name == name) return v.value;
    return 0.0f;
}

bool InputSystem::button(Axis which) const {
    const int a = static_cast<int>(which);
    // The stored stick value has been through the dead zone, so anything but 0 means off centre.
    // The on-screen joystick, touch buttons and scripted axis values do not count.
    return keyboard_holds(a) || axes_[a].value[gamepad] != 0.0f || scripted_held_[a];
}

bool InputSystem::button(std::string_view name) const {
    const int a = axis_named(name);
    return a >= 0 && button(static_cast<Axis>(a));
}

// ---- the on-screen joystick and touch buttons

UiSystem* InputSystem::ui() {
    // A lookup that finds nothing is tried again on the next call, so callers must check for null.
    if (!ui_) ui_ = world().system<UiSystem>();
    return ui_;
}

// Works up through the parents that have a RectTransform, then places each rectangle inside the
// one above. The topmost is placed in the whole screen. False leaves `out` unwritten.
bool InputSystem::rect_of(const SceneObject& element, ScreenRect& out) {
    const RectTransform* rect = element.get_component<RectTransform>();
    UiSystem* u = ui();
    if (!rect || !u) return false;
    ScreenRect parent;
    const SceneObject* above = element.parent();
    if (above && above->get_component<RectTransform>()) {
        if (!rect_of(*above, parent)) return false;
    } else {
        parent.max = u->screen_size();
    }
    out = rect->screen_rect_in(parent, u->scale());
    return true;
}

void InputSystem::set_joystick(bool touched, Vec2 deflection) {
    // A touch claims both axes even at the centre, so a resting finger makes them read 0 over a
    // gamepad pushed earlier. Letting go claims nothing.
    if (touched) use_joystick_axes();
    joystick_touched_ = touched;
    joystick_deflection_ = touched ? deflection : Vec2(0.0f);
    show_joystick();
}

void InputSystem::use_joystick_axes() {
    for (int a = 0; a < k_axis_count; ++a) use(a, joystick);
}

void InputSystem::show_joystick() {
    for (VirtualJoystick* j : joysticks_) {
        ScreenRect r;
        // Every listed joystick shows the one shared deflection; those without a knob are skipped.
        // A rectangle was found, so ui() is not null here.
        if (j->knob && rect_of(j->object(), r)) j->show(joystick_deflection_, r, ui()->scale());
    }
}

InputSystem::Capture* InputSystem::capture_of(int pointer) {
    for (Capture& c : captures_)
        if (c.in_use && c.pointer == pointer) return &c;
    return nullptr;
}

void InputSystem::pointer_down(int pointer, Vec2 point) {
    if (capture_of(pointer)) pointer_up(pointer); // a lost release: start afresh
    // Stays null when all ten slots are taken; both loops below are then skipped and the finger
    // becomes a plain tap.
    Capture* free = nullptr;
    for (Capture& c : captures_)
        if (!c.in_use) {
            free = &c;
            break;
        }
    ScreenRect r;
    // Behind a modal panel (the pause menu) the stick and the held buttons are not there.
    UiSystem* u = ui();
    // Leaves the control's rectangle in r, which deflection_at() needs right after a match.
    auto reachable = [&](const Component& c) {
        return rect_of(c.object(), r) && r.contains(point) &&
               !(u && u->covered_by_modal(c.object()));
    };
    // The latest control is drawn on top.
    for (auto it = joysticks_.rbegin(); free && it != joysticks_.rend(); ++it)
        if (reachable(**it)) {
            *free = {true, pointer, *it, nullptr};
            set_joystick(true, (*it)->deflection_at(point, r, ui()->scale()));
            return;
        }
    for (auto it = buttons_.rbegin(); free && it != buttons_.rend(); ++it)
        if (reachable(**it)) {
            TouchButton& b = **it;
            *free = {true, pointer, nullptr, &b};
            // The axis is looked up on the button's first finger only. A second finger joins it,
            // and pointer_up() finds the same axis even if axis_name changes meanwhile.
            if (b.presses_++ == 0) b.axis_ = virtual_axis(b.axis_name);
            // Taken after virtual_axis(), which may grow the vector and would leave an earlier
            // reference dangling.
            VirtualAxis& v = virtual_axes_[b.axis_];
            ++v.holders;
            v.returning = false;
            if (v.main >= 0) use(v.main, touch);
            return;
        }
    // Reached only when no control took the finger, so one touch never both holds a control and
    // taps the UI.
    if (u) u->tap_at(point);
}

void InputSystem::pointer_move(int pointer, Vec2 point) {
    const Capture* c = capture_of(pointer);
    ScreenRect r;
    // Only joystick fingers react to movement. A button stays pressed when its finger slides off,
    // and the deflection keeps following outside the joystick's rectangle.
    if (c && c->joystick && rect_of(c->joystick->object(), r))
        set_joystick(true, c->joystick->deflection_at(point, r, ui()->scale()));
}

void InputSystem::pointer_up(int pointer) {
    Capture* c = capture_of(pointer);
    if (!c) return;
    if (c->joystick) set_joystick(false, Vec2(0.0f));
    if (TouchButton* b = c->button) {
        --b->presses_;
        VirtualAxis& v = virtual_axes_[b->axis_];
        // Holders are counted per axis, not per button: with fingers on two buttons of one axis,
        // lifting the first changes nothing here. The last one lifted sets the return speed.
        if (--v.holders == 0) {
            v.returning = true;
            v.return_speed = b->return_to_centre_speed;
        }
    }
    *c = Capture{};
}

void InputSystem::move_touch_axes(float dt) {
    for (TouchButton* b : buttons_)
        if (b->presses_ > 0) {
            VirtualAxis& v = virtual_axes_[b->axis_];
            v.value = move_towards(v.value, clamp_axis(b->axis_value), b->response_speed * dt);
        }
    for (VirtualAxis& v : virtual_axes_)
        if (v.returning) {
            // With a return speed of 3 and frames of 0.1 s, a value of 1 goes to about 0.7, 0.4,
            // 0.1 and then exactly 0, which ends the return.
            v.value = move_towards(v.value, 0.0f, v.return_speed * dt);
            v.returning = v.value != 0.0f;
        }
}

// Hands out an index, not a pointer, because the vector may grow. Entries are never removed, so an
// index kept by a button stays valid.
int InputSystem::virtual_axis(std::string_view name) {
    for (size_t i = 0; i < virtual_axes_.size(); ++i)
        if (virtual_axes_[i].name == name) return static_cast<int>(i);
    VirtualAxis v;
    v.name = name;
    v.main = axis_named(name);
    virtual_axes_.push_back(std::move(v));
    return static_cast<int>(virtual_axes_.size() - 1);
}

void InputSystem::nudge(int a, float target, float max_step) {
    VirtualAxis& v = virtual_axes_[a];
    v.value = move_towards(v.value, clamp_axis(target), max_step);
    // Stops a return in progress, which would otherwise pull the value back to 0 in the next input
    // phase.
    v.returning = false;
    if (v.main >= 0) use(v.main, touch);
}

void InputSystem::add_joystick(VirtualJoystick& j) {
    joysticks_.push_back(&j);
}

void InputSystem::remove_joystick(VirtualJoystick& j) {
    // Fingers are let go while the control is still listed and alive; afterwards no capture points
    // to it.
    for (Capture& c : captures_)
        if (c.in_use && c.joystick == &j) pointer_up(c.pointer);
    std::erase(joysticks_, &j);
}

void InputSystem::add_button(TouchButton& b) {
    buttons_.push_back(&b);
}

void InputSystem::remove_button(TouchButton& b) {
    for (Capture& c : captures_)
        if (c.in_use && c.button == &b) pointer_up(c.pointer);
    std::erase(buttons_, &b);
}

// Values go to rest but the entries stay, so indices from virtual_axis() still name the same axes.
void InputSystem::on_scene_unloaded() {
    for (VirtualAxis& v : virtual_axes_) {
        v.value = 0.0f;
        v.holders = 0;
        v.returning = false;
    }
}

} // namespace toni
