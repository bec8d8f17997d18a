/*
 * Turns the command line into an Options value through one static table, from which the help text
 * is printed too. parse_options finds the row whose name matches an argument and hands the value
 * to that row's apply function, which checks it and writes the field; options_help walks the same
 * rows in order. An option is therefore added as one row plus its field in Options. Parsing stops
 * at the first bad argument, and whatever earlier arguments set stays in the Options.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace toni {
namespace {

// Every option once: its name, its value's name (empty for a flag), its help and how it is read.
struct OptionSpec {
    const char* name;
    const char* value;
    const char* help;
    // Returns false to refuse the value, which parse_options turns into the "bad value" message.
    // Several rows store the text before checking it, so the Options are not fit for use after a
    // refusal. A flag's row returns the result of assigning true, and so accepts.
    std::function<bool(Options&, const std::string&)> apply;
};

// The most game time a headless run plays: a day.
constexpr double k_max_seconds = 24 * 3600;

// The whole text as a finite number from 0 to `high`: no blanks, no hexadecimal, no infinity.
bool read_double(const std::string& s, double high, double& out) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so "10s" leaves `end` short of the
    // text's end and is refused. It does read "inf" and "nan"; NaN would pass both range
    // comparisons, hence the isfinite test.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > high)
        return false;
    // Written on success alone, so a refused text leaves the caller's default in place.
    out = v;
    return true;
}

// Reads the whole text as a decimal integer, both bounds included. "1.5" stops at the point and a
// number too big for an int sets `ec`; both are refused with `out` untouched.
bool read_int(const std::string& s, int low, int high, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return false;
    out = v;
    return true;
}

const std::vector<OptionSpec>& specs() {
    // Built on the first call and constant from then on, so parse_options can hold a pointer to a
    // row.
    static const std::vector<OptionSpec> table = {
        {"--help", "", "show this help and exit",
         [](Options& o, const std::string&) { return o.help = true; }},
        {"--headless", "", "run without a window, as fast as the machine allows",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--scene", "N|NAME",
         "the scene to start in: a build index 1-14 or a name (default MainMenu)",
         [](Options& o, const std::string& v) {
             o.scene = v;
             return !v.empty();
         }},
        {"--seconds", "S",
         "stop after S seconds of game time, at most 86400 (default 10 headless, the whole "
         "recording with --replay; a window runs until closed)",
         [](Options& o, const std::string& v) {
             // One assignment sets the flag and gives the result. The flag lets main tell a given
             // 10 from the default 10: a replay without it runs to the recording's end, and a
             // mission run gets 600 seconds a mission.
             return o.seconds_given = read_double(v, k_max_seconds, o.seconds);
         }},
        {"--seed", "K", "seed the random generator with K (default: the clock)",
         [](Options& o, const std::string& v) {
             uint64_t k = 0;
             auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), k);
             // For an unsigned type from_chars takes no minus sign, so "-1" is refused rather than
             // wrapped. 0 is a seed like any other, since an unset seed is an empty optional.
             if (ec != std::errc() || end != v.data() + v.size()) return false;
             o.seed = k;
             return true;
         }},
        {"--prefs", "PATH", "the stored settings file (default: the user's data folder)",
         [](Options& o, const std::string& v) {
             o.prefs = v;
             return !v.empty();
         }},
        {"--log-file", "F", "write every log line to F as '<game time> <DEBUG|ERROR> <text>'",
         [](Options& o, const std::string& v) {
             o.log_file = v;
             return !v.empty();
         }},
        {"--log-level", "L", "debug (default) or error: the lowest level written",
         [](Options& o, const std::string& v) {
             o.log_level = v;
             return v == "debug" || v == "error";
         }},
        {"--check-page", "URL",
         "the page the connectivity gate fetches, http:// or https:// (default: the configured "
         "one)",
         [](Options& o, const std::string& v) {
             o.check_page = v;
             // Only the prefix is checked, and in lower case.
             return v.starts_with("http://") || v.starts_with("https://");
         }},
        {"--input", "SCRIPT", "play the input script SCRIPT (JSON: a timeline of controls)",
         [](Options& o, const std::string& v) {
             o.input_script = v;
             return !v.empty();
         }},
        {"--record", "FILE",
         "write the seed and every input of the run to FILE (an input script on the frame clock)",
         [](Options& o, const std::string& v) {
             o.record = v;
             return !v.empty();
         }},
        {"--replay", "FILE",
         "play a recording back: its seed, scene, frame times and input; ends where it ends",
         [](Options& o, const std::string& v) {
             o.replay = v;
             return !v.empty();
         }},
        {"--autopilot", "", "the autopilot plays the city, printing one line per mission event",
         [](Options& o, const std::string&) { return o.autopilot = true; }},
        {"--missions", "N",
         "with --autopilot: exit 0 once mission N (1 to 99) is completed, 3 if --seconds runs "
         "out first",
         [](Options& o, const std::string& v) { return read_int(v, 1, 99, o.missions); }},
        {"--threads", "N",
         "run the simulation's bulk work on N threads (default: one per core); any N plays the "
         "same game",
         [](Options& o, const std::string& v) { return read_int(v, 1, 256, o.threads); }},
        {"--small-chunks", "",
         "share even a small scene's bulk work among the threads, in small chunks (slower; shows "
         "that any split plays the same game)",
         [](Options& o, const std::string&) { return o.small_chunks = true; }},
        {"--width", "W", "window: width in pixels (default 1280)",
         [](Options& o, const std::string& v) { return read_int(v, 64, 16384, o.width); }},
        {"--height", "H", "window: height in pixels (default 720)",
         [](Options& o, const std::string& v) { return read_int(v, 64, 16384, o.height); }},
        {"--fullscreen", "", "window: start fullscreen (F11 toggles it)",
         [](Options& o, const std::string&) { return o.fullscreen = true; }},
        {"--vsync", "on|off", "window: wait for the display's refresh (default on)",
         [](Options& o, const std::string& v) {
             // Any other word stores false here, but the return below refuses it.
             o.vsync = v == "on";
             return v == "on" || v == "off";
         }},
        {"--focus-pause", "on|off",
         "window: stop the game and its sound while the window has no focus (default on)",
         [](Options& o, const std::string& v) {
             o.focus_pause = v == "on";
             return v == "on" || v == "off";
         }},
        {"--fps-cap", "N", "window: at most N frames a second, 0 for no cap (default 60)",
         [](Options& o, const std::string& v) { return read_int(v, 0, 1000, o.fps_cap); }},
        {"--msaa", "N|auto",
         "window: smooth the scene's edges with N (1, 2, 4, 8 or 16) samples a pixel, 1 for "
         "none (default auto: 4, or 1 on a software renderer, where it nearly halves the frame "
         "rate)",
         [](Options& o, const std::string& v) {
             // The assignment yields 0, so the comparison is true: "auto" is accepted and stored
             // as 0, the value that leaves the choice to the renderer's default.
             if (v == "auto") return (o.msaa = 0) == 0;
             // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 6 & 5
             // is 4 and fails. The && matters, as o.msaa holds the new number only once read_int
             // has succeeded.
             return read_int(v, 1, 16, o.msaa) && (o.msaa & (o.msaa - 1)) == 0;
         }},
        {"--screenshot-at", "T:PATH",
         "window: save the frame as PNG once game time reaches T seconds (repeatable)",
         [](Options& o, const std::string& v) {
             // The first colon ends the time, so the path may hold more of them: "2.5:a:b.png" is
             // 2.5 seconds and "a:b.png". A missing colon, time or path is refused.
             const size_t colon = v.find(':');
             double t = 0;
             if (colon == std::string::npos || colon + 1 == v.size() ||
                 !read_double(v.substr(0, colon), k_max_seconds, t))
                 return false;
             // Kept in command-line order, not sorted by time.
             o.screenshots.emplace_back(t, v.substr(colon + 1));
             return true;
         }},
    };
    return table;
}

} // namespace

// Reads the arguments from left to right, so a repeated option overwrites the earlier value,
// except that screenshots add up.
std::string parse_options(const std::vector<std::string>& args, Options& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        const size_t eq = name.find('=');
        bool inline_value = false;
        // Split at the first '=', so a value may contain others: "--prefs=a=b" gives "a=b".
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        const OptionSpec* spec = nullptr;
        for (auto& s : specs())
            if (name == s.name) spec = &s;
        if (!spec) return "unknown option '" + args[i] + "' (see --help)";
        // A flag's value name is the empty string, whose first character is the terminator, so it
        // never takes the next argument. "--seed=" counts as having a value, an empty one, which
        // its row then refuses; the next argument is not used in its place.
        if (*spec->value && !inline_value) {
            if (i + 1 >= args.size())
                return std::string(spec->name) + " needs a value " + spec->value;
            // Moves `i` past the value, or the loop would look it up as an option.
            value = args[++i];
        }
        if (!spec->apply(out, value))
            return "bad value '" + value + "' for " + spec->name + " (" + spec->help + ")";
    }
    // Checked after the loop because the two options may come in either order.
    if (out.missions > 0 && !out.autopilot) return "--missions needs --autopilot";
    return "";
}

std::string options_help() {
    std::ostringstream out;
    out << "toni: a third-person action game in a small city\n\n"
           "usage: toni [options]\n"
           "       toni prefs dump|get KEY|set KEY TYPE VALUE|delete KEY [--prefs PATH]\n"
           "         dump writes KEY<TAB>TYPE<TAB>VALUE lines, a tab, newline and backslash\n"
           "         as \\t, \\n and \\\\; 0 once done, 3 when the file could not be used\n\n"
           "options:\n";
    for (auto& s : specs()) {
        std::string left =
            std::string("  ") + s.name + (*s.value ? std::string(" ") + s.value : "");
        // Pads the left column to 26 characters but keeps at least two blanks: "  --seed K" grows
        // from 10 to 26, while a left part of 30 would become 32 and push its help to the right.
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        out << left << s.help << "\n";
    }
    return out.str();
}

} // namespace toni
