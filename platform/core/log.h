#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace toni {

enum class LogLevel { debug, error };

// One logged line: the game time it was written at and the game's own text.
struct LogLine {
    double game_time; // seconds
    LogLevel level;
    std::string text;
};

using LogSink = std::function<void(const LogLine&)>;

// Debug and error lines go to the installed sinks (stderr by default). Lines below the minimum
// level are dropped before any sink sees them.
void log_debug(std::string_view text);
void log_error(std::string_view text);

// Sinks are kept in install order; the returned id removes one again.
int add_log_sink(LogSink sink);
void remove_log_sink(int id);
void set_log_level(LogLevel minimum);
// Leaves only the sinks a caller installs afterwards (tests and the app start from a clean slate).
void clear_log_sinks();

// The clocks that stamp lines: each world installs its own for its lifetime, and the one
// installed last of those still installed stamps (none: 0). The returned id removes it again.
int add_log_clock(std::function<double()> clock);
void remove_log_clock(int id);

const char* log_level_name(LogLevel level);
// "<game time, 3 decimals> <DEBUG|ERROR> <text>"
std::string format_log_line(const LogLine& line);

} // namespace toni
