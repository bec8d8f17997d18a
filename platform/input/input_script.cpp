/*
 * Turns the JSON text of an input script into an InputScript, and hands out recorded frame times
 * for a replay. load_input_script passes a file's text to parse_input_script, which handles the
 * top-level fields first, because the clock decides whether entries are stamped with seconds or
 * frame numbers. An EntryReader then checks and converts one entry at a time, given the stamp of
 * the entry before it. The first problem found throws InputScriptError, so a caller gets a
 * complete script or none. FrameTimes stands apart: it keeps its own runs and a position in them.
 */
#include "platform/input/input_script.h"

#include "platform/core/json_fault.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace toni {
namespace {

using nlohmann::json;

// The latest time an entry may have, in seconds: far beyond any run, and well inside what the
// clock's nanosecond ticks can count (about 292 years).
constexpr double k_max_seconds = 1e9;

// A new action needs its name here, a branch in read() and a place in the messages there that list
// the actions.
constexpr std::array<std::string_view, 9> k_actions = {
    "hold", "release", "press", "axis", "joystick", "tap", "pointer", "stick", "screen"};

// The fields beside the stamp and the action, and the one action that takes each.
struct Argument {
    std::string_view field;
    std::string_view action;
};
constexpr std::array<Argument, 4> k_arguments = {
    {{"value", "axis"}, {"id", "pointer"}, {"at", "pointer"}, {"as", "tap"}}};

std::string line_and_column(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads one entry of "events"; every complaint names the file, the entry and the field.
class EntryReader {
public:
    // Keeps references to `source` and `entry`, so both must outlive the reader;
    // parse_input_script uses it within a single statement.
    EntryReader(const std::string& source, size_t index, const json& entry, bool frames)
        : source_(source), index_(index), entry_(entry), stamp_(frames ? "frame" : "time") {}

    // An empty `field` is for complaints about the entry as a whole. Since this does not return,
    // key() can end on a call to it without a value.
    [[noreturn]] void fail(std::string_view field, const std::string& problem) const {
        std::string where = source_ + ": events[" + std::to_string(index_) + "]";
        if (!field.empty()) where += "." + std::string(field);
        throw InputScriptError(where + ": " + problem);
    }

    // Checks the field names before the values, then reads the stamp, then the action's own value.
    // `earliest` is the lowest stamp allowed.
    InputScript::Entry read(Ticks earliest) const {
        if (!entry_.is_object())
            fail("", "must be an object with a \"" + std::string(stamp_) + "\" and one action");
        std::string_view action;
        for (const auto& [name, value] : entry_.items()) {
            // Arguments pass for now; whether they suit the action is checked after the loop, once
            // the action is known.
            if (name == stamp_ || argument(name)) continue;
            bool known = false;
            for (std::string_view a : k_actions) known = known || name == a;
            if (!known)
                fail(name, "unknown field (an entry has \"" + std::string(stamp_) +
                               "\" and one of hold, release, press, axis with value, joystick, "
                               "tap, pointer with id and at, stick, screen)");
            // nlohmann::json walks an object's keys in sorted order, so an entry with "press" and
            // "hold" takes hold first and the complaint falls on press.
            if (!action.empty())
                fail(name,
                     "one action an entry: this one also has \"" + std::string(action) + "\"");
            action = k_actions[index_of(name)];
        }
        if (action.empty())
            fail("", "needs one action: hold, release, press, axis (with value), joystick, tap, "
                     "pointer, stick or screen");
        // An entry with "hold" and "value" is refused here, as value belongs to axis. Without this
        // check the stray field would be ignored without a word.
        for (const Argument& a : k_arguments)
            if (entry_.contains(std::string(a.field)) && action != a.action)
                fail(a.field,
                     "only a" + std::string(a.action == "axis" ? "n" : "") + " \"" +
                         std::string(a.action) + "\" entry takes " +
                         (a.field == "value" ? "a value" : "\"" + std::string(a.field) + "\""));

        InputScript::Entry e;
        e.index = index_;
        e.time = read_stamp(earliest);
        const json& arg = entry_.at(std::string(action));
        if (action == "hold" || action == "release") {
            const bool down = action == "hold";
            const std::string name = text(action, arg);
            if (name == "Horizontal" || name == "Vertical") {
                e.event.kind = down ? InputEvent::Kind::button_down : InputEvent::Kind::button_up;
                e.event.axis = name == "Horizontal" ? Axis::horizontal : Axis::vertical;
            } else {
                e.event = InputEvent::key_event(key(action, name, "key or button"), down);
            }
        } else if (action == "press") {
            e.action = InputScript::Entry::Action::press;
            e.event.key = key(action, text(action, arg), "key");
        } else if (action == "axis") {
            const std::string name = text(action, arg);
            if (name != "Horizontal" && name != "Vertical")
                fail(action, "must be \"Horizontal\" or \"Vertical\", not \"" + name + "\"");
            e.event.kind = InputEvent::Kind::axis;
            e.event.axis = name == "Horizontal" ? Axis::horizontal : Axis::vertical;
            e.event.value.x = axis_value();
        } else if (action == "joystick") {
            // Other strings go on to pair(), which refuses them with a message that gives both
            // forms.
            if (arg.is_string() && arg.get<std::string>() == "release")
                e.event = InputEvent::joystick_event(false);
            else
                e.event = InputEvent::joystick_event(
                    true, pair(action, arg, "a deflection [x, y] or \"release\""));
        } else if (action == "pointer") {
            e.event = pointer();
        } else if (action == "stick") {
            e.event = InputEvent::stick_event(pair(action, arg, "a position [x, y]"));
        } else if (action == "screen") {
            e.action = InputScript::Entry::Action::screen;
            e.event.value = pair(action, arg, "a size [width, height] in pixels");
            if (!(e.event.value.x > 0 && e.event.value.y > 0))
                fail(action, "the width and height must be more than 0");
        } else {
            // What is left is "tap". An action added to the table without a branch of its own
            // would end up here and be read as a tap.
            e.action = InputScript::Entry::Action::tap;
            e.tap = text(action, arg);
            if (entry_.contains("as")) e.tap_as = text("as", entry_.at("as"));
        }
        return e;
    }

private:
    static size_t index_of(std::string_view name) {
        for (size_t i = 0; i < k_actions.size(); ++i)
            if (k_actions[i] == name) return i;
        return 0;
    }

    static bool argument(std::string_view name) {
        for (const Argument& a : k_arguments)
            if (a.field == name) return true;
        return false;
    }

    // The entry's time in ticks, or its frame number on the frame clock.
    Ticks read_stamp(Ticks earliest) const {
        const bool frames = stamp_ == "frame";
        if (!entry_.contains(std::string(stamp_)))
            fail(stamp_,
                 frames ? "missing (the frame, from 1)" : "missing (seconds from the start)");
        const json& t = entry_.at(std::string(stamp_));
        Ticks stamp = 0;
        if (frames) {
            // Whole numbers written without a sign or fraction pass, so -1 and 2.0 are refused.
            // The cap of 2^62 keeps the number within a signed 64-bit integer.
            if (!t.is_number_unsigned() || t.get<uint64_t>() < 1 ||
                t.get<uint64_t>() > uint64_t{1} << 62)
                fail(stamp_, "must be a frame number, 1 or more");
            stamp = static_cast<Ticks>(t.get<uint64_t>());
        } else {
            // Tested before the conversion, so that the result can be counted: 1e9 seconds are
            // 1e18 nanoseconds, below the signed 64-bit limit of about 9.2e18.
            if (!t.is_number() || !(t.get<double>() >= 0 && t.get<double>() <= k_max_seconds))
                fail(stamp_, "must be a number of seconds, 0 or more and at most 1e9");
            stamp = seconds_to_ticks(t.get<double>());
        }
        // Equal stamps pass, so several entries can share a moment and keep their file order: 2.0
        // after 2.0 is fine, 1.5 after 2.0 is not.
        if (stamp < earliest)
            fail(stamp_, t.dump() + " is earlier than the entry before it: " +
                             (frames ? "frames" : "times") + " never go back");
        return stamp;
    }

    Vec2 pair(std::string_view field, const json& v, const char* what) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            fail(field, std::string("must be ") + what);
        const Vec2 p(v[0].get<float>(), v[1].get<float>());
        // Tested after the narrowing: 1e39 is a finite double but too large for a float.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) fail(field, "the numbers must be finite");
        return p;
    }

    InputEvent pointer() const {
        using Kind = InputEvent::Kind;
        const json& phase = entry_.at("pointer");
        const std::string name = text("pointer", phase);
        if (name != "down" && name != "move" && name != "up")
            fail("pointer", "must be \"down\", \"move\" or \"up\", not \"" + name + "\"");
        if (!entry_.contains("id")) fail("id", "missing: a pointer entry names its finger");
        const json& id = entry_.at("id");
        if (!id.is_number_integer() || id.get<int64_t>() < INT32_MIN ||
            id.get<int64_t>() > INT32_MAX)
            fail("id", "must be a whole number");
        const Kind kind = name == "down"   ? Kind::pointer_down
                          : name == "move" ? Kind::pointer_move
                                           : Kind::pointer_up;
        Vec2 at(0.0f);
        // A lifted finger has no point, so its event carries (0, 0), and a point given with "up"
        // is an error rather than ignored.
        if (kind != Kind::pointer_up) {
            if (!entry_.contains("at")) fail("at", "missing: the screen point [x, y] in pixels");
            at = pair("at", entry_.at("at"), "a screen point [x, y] in pixels");
        } else if (entry_.contains("at")) {
            fail("at", "an \"up\" pointer entry takes no point");
        }
        return InputEvent::pointer_event(kind, static_cast<int>(id.get<int64_t>()), at);
    }

    std::string text(std::string_view field, const json& v) const {
        // The type test comes first because get<std::string> throws a JSON exception on other
        // types, and that would not name the file and the field.
        if (!v.is_string() || v.get<std::string>().empty()) fail(field, "must be a name");
        return v.get<std::string>();
    }

    Key key(std::string_view field, const std::string& name, const char* what) const {
        if (const auto k = key_from_name(name)) return *k;
        fail(field, std::string("unknown ") + what + " \"" + name + "\"");
    }

    float axis_value() const {
        if (!entry_.contains("value")) fail("value", "missing: an axis entry sets a value");
        const json& v = entry_.at("value");
        // Both bounds are exact as floats, so the narrowing below cannot push an accepted value
        // out of range.
        if (!v.is_number() || !(v.get<double>() >= -1.0 && v.get<double>() <= 1.0))
            fail("value", "must be a number from -1 to 1");
        return v.get<float>();
    }

    const std::string& source_;
    size_t index_;
    const json& entry_;
    std::string_view stamp_; // "time" or "frame"
};

// [[count, seconds], ...]: runs of frames with the same real time.
std::vector<InputScript::FrameRun> read_frame_times(const json& value, const std::string& source) {
    const std::string where = source + ": frame_times";
    if (!value.is_array()) throw InputScriptError(where + ": must be an array of [count, seconds]");
    std::vector<InputScript::FrameRun> runs;
    runs.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const json& run = value[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        // The order matters: the size is known before run[0] and run[1] are indexed, and the type
        // before get converts.
        if (!run.is_array() || run.size() != 2 || !run[0].is_number_unsigned() ||
            run[0].get<uint64_t>() == 0 || !run[1].is_number())
            throw InputScriptError(at + ": must be [count, seconds] with a count of 1 or more");
        const double seconds = run[1].get<double>();
        if (!std::isfinite(seconds) || seconds < 0 || seconds > 3600)
            throw InputScriptError(at + ": the seconds must be from 0 to 3600");
        runs.push_back({run[0].get<uint64_t>(), seconds_to_ticks(seconds)});
    }
    return runs;
}

} // namespace

InputScript parse_input_script(std::string_view text, const std::string& source) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception&) {
        // fault.byte is taken as counted from 1, hence the step down to a 0-based offset: byte 4
        // gives offset 3, and 0 stays at the start.
        const JsonFault fault = find_json_fault(text);
        throw InputScriptError(source + ": not valid JSON at " +
                               line_and_column(text, fault.byte > 0 ? fault.byte - 1 : 0));
    }
    if (!doc.is_object() || !doc.contains("events"))
        throw InputScriptError(source + ": must be an object with \"events\"");
    InputScript script;
    script.source = source;
    // Fields left out keep the defaults of InputScript: the game clock, no seed, an empty scene
    // and no frame times.
    for (const auto& [name, value] : doc.items()) {
        if (name == "events") continue;
        if (name == "clock") {
            if (value == "game") {
                script.clock = InputScript::Clock::game;
            } else if (value == "real") {
                script.clock = InputScript::Clock::real;
            } else if (value == "frame") {
                script.clock = InputScript::Clock::frame;
            } else {
                throw InputScriptError(source + ": clock: must be \"game\", \"real\" or \"frame\"");
            }
        } else if (name == "seed") {
            if (!value.is_number_unsigned())
                throw InputScriptError(source + ": seed: must be a whole number, 0 or more");
            script.seed = value.get<uint64_t>();
        } else if (name == "scene") {
            // A build index has to be a string as well: "1" passes, a bare 1 does not.
            if (!value.is_string() || value.get<std::string>().empty())
                throw InputScriptError(source + ": scene: must be a build index or a scene name");
            script.scene = value.get<std::string>();
        } else if (name == "frame_times") {
            script.frame_times = read_frame_times(value, source);
        } else {
            throw InputScriptError(source + ": " + name +
                                   ": unknown field (a script has \"events\", \"clock\", "
                                   "\"seed\", \"scene\" and \"frame_times\")");
        }
    }
    // Tested after the loop, when the clock and the frame times are both known, whatever order the
    // fields come in. An empty frame_times list passes on the other clocks too.
    if (!script.frame_times.empty() && script.clock != InputScript::Clock::frame)
        throw InputScriptError(source + ": frame_times: only a script on the \"frame\" clock "
                                        "takes frame times");
    const json& events = doc.at("events");
    if (!events.is_array()) throw InputScriptError(source + ": events: must be an array");
    script.entries.reserve(events.size());
    const bool frames = script.clock == InputScript::Clock::frame;
    // Follows the stamp of the last entry read: with times 0.5, 2.0 and 2.0 the entries are
    // checked against 0, 0.5 and 2.0, in ticks.
    Ticks earliest = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        script.entries.push_back(EntryReader(source, i, events[i], frames).read(earliest));
        earliest = script.entries.back().time;
    }
    return script;
}

InputScript load_input_script(const std::string& path) {
    // Binary mode keeps the line ends as they are in the file, so byte offsets in the text match
    // it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_input_script(text.str(), path);
}

std::optional<double> FrameTimes::next() {
    // Steps past used-up runs before a frame is handed out. Runs of 1 frame at 0 s and 2 at 0.01 s
    // give 0, 0.01, 0.01 and then nothing, on later calls too. The loop also skips runs with a
    // count of 0, which the parser refuses but the constructor takes.
    while (run_ < runs_.size() && used_ >= runs_[run_].count) {
        ++run_;
        used_ = 0;
    }
    if (run_ >= runs_.size()) return std::nullopt;
    ++used_;
    return ticks_to_seconds(runs_[run_].delta);
}

// Counts the whole recording, however far next() has got: runs of 1 and 600 frames give 601.
uint64_t FrameTimes::total_frames() const {
    uint64_t total = 0;
    for (const InputScript::FrameRun& r : runs_) total += r.count;
    return total;
}
} // namespace toni
