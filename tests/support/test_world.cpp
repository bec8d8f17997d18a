/*
 * Prepares the shared log, settings and random state before a test's first frame, drives the world
 * in fixed steps and unhooks the log sink and the store afterwards.
 */
#include "tests/support/test_world.h"

#include "platform/core/random.h"

#include <algorithm>

namespace toni::testing {

TestWorld::TestWorld() {
    clear_log_sinks();
    sink_ = add_log_sink([this](const LogLine& line) { log.push_back(line); });
    set_active_settings(&store);
    seed_random(12345);
    world.step(0.0); // the first frame: time 0, delta 0
}

TestWorld::~TestWorld() {
    remove_log_sink(sink_);
    set_active_settings(nullptr);
}

void TestWorld::step() {
    world.step(frame_time);
}

void TestWorld::run_seconds(double seconds) {
    double t = 0;
    // Summing 1/60 rounds, so the total may fall just short of the target; the small tolerance
    // prevents an extra frame.
    while (t + 1e-9 < seconds) {
        world.step(frame_time);
        t += frame_time;
    }
}

void TestWorld::run_frames(int frames) {
    for (int i = 0; i < frames; ++i) world.step(frame_time);
}

bool TestWorld::logged(const std::string& text) const {
    return std::any_of(log.begin(), log.end(), [&](const LogLine& l) { return l.text == text; });
}

std::vector<std::string> TestWorld::log_texts() const {
    std::vector<std::string> out;
    for (auto& l : log) out.push_back(l.text);
    return out;
}

} // namespace toni::testing
