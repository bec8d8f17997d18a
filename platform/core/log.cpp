/*
 * Sends log lines through one process-wide set of sinks and clocks. Each line that passes the
 * level check is stamped once, then handed to the sinks in install order.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace toni {
namespace {

struct Sinks {
    // The default stderr sink has id 0; ids handed out start at 1, so they never clash with it.
    std::vector<std::pair<int, LogSink>> sinks{
        {0,
         [](const LogLine& line) { std::fprintf(stderr, "%s\n", format_log_line(line).c_str()); }}};
    int next_id = 1;
    LogLevel minimum = LogLevel::debug;
    std::vector<std::pair<int, std::function<double()>>> clocks;
    int next_clock_id = 1;
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

void write(LogLevel level, std::string_view text) {
    Sinks& s = sinks();
    // Leaves before the clock is called or the text copied, so a dropped line costs little.
    if (level < s.minimum || s.sinks.empty()) return;
    LogLine line{s.clocks.empty() ? 0.0 : s.clocks.back().second(), level, std::string(text)};
    for (auto& [id, sink] : s.sinks) sink(line);
}

} // namespace

void log_debug(std::string_view text) {
    write(LogLevel::debug, text);
}
void log_error(std::string_view text) {
    write(LogLevel::error, text);
}

int add_log_sink(LogSink sink) {
    Sinks& s = sinks();
    s.sinks.emplace_back(s.next_id, std::move(sink));
    return s.next_id++;
}

void remove_log_sink(int id) {
    auto& v = sinks().sinks;
    std::erase_if(v, [id](const auto& entry) { return entry.first == id; });
}

void set_log_level(LogLevel minimum) {
    sinks().minimum = minimum;
}
void clear_log_sinks() {
    // next_id is not reset, so an id from before can't remove a sink installed later.
    sinks().sinks.clear();
}
int add_log_clock(std::function<double()> clock) {
    Sinks& s = sinks();
    s.clocks.emplace_back(s.next_clock_id, std::move(clock));
    return s.next_clock_id++;
}
void remove_log_clock(int id) {
    // Clocks may go in any order: removing an earlier one leaves the latest stamping.
    std::erase_if(sinks().clocks, [id](const auto& entry) { return entry.first == id; });
}

const char* log_level_name(LogLevel level) {
    return level == LogLevel::error ? "ERROR" : "DEBUG";
}

std::string format_log_line(const LogLine& line) {
    char stamp[32];
    // A game time of 12.5 on an error line gives "12.500 ERROR " before the text.
    std::snprintf(stamp, sizeof stamp, "%.3f ", line.game_time);
    return stamp + std::string(log_level_name(line.level)) + " " + line.text;
}

} // namespace toni
