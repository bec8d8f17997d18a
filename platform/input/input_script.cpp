#include "platform/input/input_script.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace toni {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 6> k_actions = {"hold", "release",  "press",
                                                       "axis", "joystick", "tap"};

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
    EntryReader(const std::string& source, size_t index, const json& entry)
        : source_(source), index_(index), entry_(entry) {}

    [[noreturn]] void fail(std::string_view field, const std::string& problem) const {
        std::string where = source_ + ": events[" + std::to_string(index_) + "]";
        if (!field.empty()) where += "." + std::string(field);
        throw InputScriptError(where + ": " + problem);
    }

    InputScript::Entry read(Ticks earliest) const {
        if (!entry_.is_object()) fail("", "must be an object with a \"time\" and one action");
        std::string_view action;
        for (const auto& [name, value] : entry_.items()) {
            if (name == "time" || name == "value") continue;
            bool known = false;
            for (std::string_view a : k_actions) known = known || name == a;
            if (!known)
                fail(name, "unknown field (an entry has \"time\" and one of hold, release, "
                           "press, axis with value, joystick, tap)");
            if (!action.empty())
                fail(name,
                     "one action an entry: this one also has \"" + std::string(action) + "\"");
            action = k_actions[index_of(name)];
        }
        if (action.empty())
            fail("", "needs one action: hold, release, press, axis (with value), joystick or "
                     "tap");
        if (entry_.contains("value") && action != "axis")
            fail("value", "only an \"axis\" entry takes a value");

        InputScript::Entry e;
        e.index = index_;
        e.time = read_time(earliest);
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
            if (arg.is_string() && arg.get<std::string>() == "release") {
                e.event = InputEvent::joystick_event(false);
            } else if (arg.is_array() && arg.size() == 2 && arg[0].is_number() &&
                       arg[1].is_number()) {
                const Vec2 d(arg[0].get<float>(), arg[1].get<float>());
                if (!std::isfinite(d.x) || !std::isfinite(d.y))
                    fail(action, "the deflection must be finite");
                e.event = InputEvent::joystick_event(true, d);
            } else {
                fail(action, "must be a deflection [x, y] or \"release\"");
            }
        } else {
            e.action = InputScript::Entry::Action::tap;
            e.tap = text(action, arg);
        }
        return e;
    }

private:
    static size_t index_of(std::string_view name) {
        for (size_t i = 0; i < k_actions.size(); ++i)
            if (k_actions[i] == name) return i;
        return 0;
    }

    Ticks read_time(Ticks earliest) const {
        if (!entry_.contains("time")) fail("time", "missing (seconds from the start)");
        const json& t = entry_.at("time");
        if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0)
            fail("time", "must be a number of seconds, 0 or more");
        const Ticks ticks = seconds_to_ticks(t.get<double>());
        if (ticks < earliest)
            fail("time", t.dump() + " is earlier than the entry before it: times never go back");
        return ticks;
    }

    std::string text(std::string_view field, const json& v) const {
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
        if (!v.is_number() || !(v.get<double>() >= -1.0 && v.get<double>() <= 1.0))
            fail("value", "must be a number from -1 to 1");
        return v.get<float>();
    }

    const std::string& source_;
    size_t index_;
    const json& entry_;
};

} // namespace

InputScript parse_input_script(std::string_view text, const std::string& source) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw InputScriptError(source + ": not valid JSON at " +
                               line_and_column(text, e.byte > 0 ? e.byte - 1 : 0));
    }
    if (!doc.is_object() || !doc.contains("events"))
        throw InputScriptError(source + ": must be an object with \"events\"");
    InputScript script;
    script.source = source;
    for (const auto& [name, value] : doc.items()) {
        if (name == "events") continue;
        if (name != "clock")
            throw InputScriptError(source + ": " + name +
                                   ": unknown field (a script has \"events\" and \"clock\")");
        if (value == "game") {
            script.clock = InputScript::Clock::game;
        } else if (value == "real") {
            script.clock = InputScript::Clock::real;
        } else {
            throw InputScriptError(source + ": clock: must be \"game\" or \"real\"");
        }
    }
    const json& events = doc.at("events");
    if (!events.is_array()) throw InputScriptError(source + ": events: must be an array");
    script.entries.reserve(events.size());
    Ticks earliest = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        script.entries.push_back(EntryReader(source, i, events[i]).read(earliest));
        earliest = script.entries.back().time;
    }
    return script;
}

InputScript load_input_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse_input_script(text.str(), path);
}

} // namespace toni
