/*
 * Collects a run's input in memory and writes it out as a JSON script on the frame clock.
 * begin_frame counts a frame and extends or starts a run of equal frame times; the add calls then
 * stamp their entries with that frame number, so begin_frame has to come first. to_text walks the
 * runs and the entries and writes the forms that parse_input_script accepts, bringing axis values
 * and pointer positions into a shape that can be read back.
 */
#include "platform/input/input_recording.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace toni {
namespace {

using Kind = InputEvent::Kind;
using Action = InputScript::Entry::Action;

// Frames of a run in steady state: the reserves cover a few minutes before any growth.
constexpr size_t k_reserved_entries = 16384;
constexpr size_t k_reserved_runs = 4096;
constexpr size_t k_reserved_text = 16384;

// Indexed by the value of Axis, so the order must match the enum.
constexpr std::string_view k_axis_names[k_axis_count] = {"Horizontal", "Vertical"};

// The shortest text that reads back (as a double, then a float) to exactly `v`.
void append_number(std::string& out, float v) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    // to_chars adds no terminator, so strtod gets a copy. The shortest float text can be rounded
    // twice on its way through double and land on a neighbouring float; then the longer double
    // form is written instead.
    if (static_cast<float>(std::strtod(std::string(buffer, end).c_str(), nullptr)) != v)
        end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v)).ptr;
    out.append(buffer, end);
}

void append_number(std::string& out, double v) {
    // Big enough without an error check: the shortest form of a double takes at most 24
    // characters, as in -2.2250738585072014e-308.
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void append_pair(std::string& out, Vec2 v) {
    out += '[';
    append_number(out, v.x);
    out += ", ";
    append_number(out, v.y);
    out += ']';
}

void append_name(std::string& out, std::string_view name) {
    // dump adds the quotes and the escapes; it throws on text that is not valid UTF-8.
    out += nlohmann::json(name).dump();
}

// What the input system makes of an axis value, so that the file reads back within its range
// and plays the same: NaN is 0, the rest is clamped to -1..1.
float clamp_axis(float v) {
    // NaN fails both comparisons and v == v as well, so it ends as 0; 1.5 becomes 1 and -0.25
    // stays.
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v == v ? v : 0.0f;
}

// A point nothing lies under, for a pointer at no point at all.
Vec2 finite_point(Vec2 p) {
    constexpr float k_nowhere = -1e9f;
    // JSON has no form for infinity or NaN. Each coordinate is replaced on its own: (inf, 20)
    // becomes (-1e9, 20).
    return {std::isfinite(p.x) ? p.x : k_nowhere, std::isfinite(p.y) ? p.y : k_nowhere};
}

} // namespace

InputRecording::InputRecording() {
    entries_.reserve(k_reserved_entries);
    frame_times_.reserve(k_reserved_runs);
    text_.reserve(k_reserved_text);
}

void InputRecording::begin_frame(Ticks real_delta) {
    ++frames_;
    // Only neighbours share a run, because the order matters on replay: deltas 0, 16, 16, 0 give
    // runs of 1, 2 and 1.
    if (!frame_times_.empty() && frame_times_.back().delta == real_delta)
        ++frame_times_.back().count;
    else
        frame_times_.push_back({1, real_delta});
}

void InputRecording::add(const InputEvent& event) {
    // A key without a name is read by nothing in the game, and a script could not name it.
    if ((event.kind == Kind::key_down || event.kind == Kind::key_up) && key_name(event.key).empty())
        return;
    // Frames count from 1 once begin_frame has run; an entry added before it would carry frame 0,
    // which the parser refuses.
    entries_.push_back({frames_, Action::event, event});
}

void InputRecording::add_press(Key key) {
    if (key_name(key).empty()) return;
    entries_.push_back({frames_, Action::press, InputEvent::key_event(key, true)});
}

void InputRecording::add_tap(std::string_view path, std::string_view as) {
    // The offset is taken before the appends, as it must point at where this path will begin. With
    // 10 bytes stored, a path of 6 and a name of 4 take up 10..15 and 16..19. Offsets stay valid
    // when text_ reallocates; views would not.
    Entry e{frames_,
            Action::tap,
            {},
            static_cast<uint32_t>(text_.size()),
            static_cast<uint32_t>(path.size()),
            static_cast<uint32_t>(as.size())};
    text_.append(path);
    text_.append(as);
    entries_.push_back(e);
}

void InputRecording::add_screen(Vec2 pixels) {
    InputEvent e;
    e.value = pixels;
    entries_.push_back({frames_, Action::screen, e});
}

// `scene`, a tap's path and its `as` must not be empty: the parser refuses empty names.
std::string InputRecording::to_text(uint64_t seed, std::string_view scene) const {
    std::string out;
    out.reserve(256 + entries_.size() * 64 + frame_times_.size() * 24);
    out += "{\"clock\": \"frame\", \"seed\": " + std::to_string(seed) + ", \"scene\": ";
    append_name(out, scene);
    out += ",\n \"frame_times\": [";
    for (size_t i = 0; i < frame_times_.size(); ++i) {
        out += i ? ", [" : "[";
        out += std::to_string(frame_times_[i].count) + ", ";
        append_number(out, ticks_to_seconds(frame_times_[i].delta));
        out += ']';
    }
    out += "],\n \"events\": [";
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const InputEvent& e = entry.event;
        out += i ? ",\n  {\"frame\": " : "\n  {\"frame\": ";
        out += std::to_string(entry.frame) + ", ";
        // Entries without an axis carry the default, horizontal, so the index is in range for them
        // too.
        const std::string_view axis = k_axis_names[static_cast<int>(e.axis)];
        switch (entry.action) {
        case Action::press:
            out += "\"press\": ";
            append_name(out, key_name(e.key));
            break;
        case Action::tap:
            out += "\"tap\": ";
            append_name(out, std::string_view(text_).substr(entry.text_at, entry.text_size));
            out += ", \"as\": ";
            append_name(out, std::string_view(text_).substr(entry.text_at + entry.text_size,
                                                            entry.as_size));
            break;
        case Action::screen:
            out += "\"screen\": ";
            append_pair(out, e.value);
            break;
        case Action::event:
            switch (e.kind) {
            case Kind::key_down:
            case Kind::key_up:
                out += e.kind == Kind::key_down ? "\"hold\": " : "\"release\": ";
                append_name(out, key_name(e.key));
                break;
            case Kind::button_down:
            case Kind::button_up:
                out += e.kind == Kind::button_down ? "\"hold\": " : "\"release\": ";
                append_name(out, axis);
                break;
            case Kind::axis:
                out += "\"axis\": ";
                append_name(out, axis);
                out += ", \"value\": ";
                append_number(out, clamp_axis(e.value.x));
                break;
            case Kind::stick:
                out += "\"stick\": ";
                append_pair(out, Vec2(clamp_axis(e.value.x), clamp_axis(e.value.y)));
                break;
            case Kind::joystick_touch:
                out += "\"joystick\": ";
                append_pair(out, Vec2(clamp_axis(e.value.x), clamp_axis(e.value.y)));
                break;
            case Kind::joystick_release:
                out += "\"joystick\": \"release\"";
                break;
            case Kind::pointer_down:
            case Kind::pointer_move:
            case Kind::pointer_up:
                out += e.kind == Kind::pointer_down   ? "\"pointer\": \"down\""
                       : e.kind == Kind::pointer_move ? "\"pointer\": \"move\""
                                                      : "\"pointer\": \"up\"";
                out += ", \"id\": " + std::to_string(e.pointer);
                // The parser refuses "at" on an "up" entry, so the point is left out there.
                if (e.kind != Kind::pointer_up) {
                    out += ", \"at\": ";
                    append_pair(out, finite_point(e.value));
                }
                break;
            }
            break;
        }
        out += '}';
    }
    out += entries_.empty() ? "]}\n" : "\n]}\n";
    return out;
}

} // namespace toni
