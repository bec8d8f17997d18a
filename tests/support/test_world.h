#pragma once

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/settings_store.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni::testing {

// A world with an in-memory settings store, a fixed frame time, a fixed seed and captured log
// lines. The first frame
// (delta 0) has already run, so game time starts at 0 and each step() adds frame_time.
class TestWorld : public ::testing::Test {
protected:
    TestWorld();
    ~TestWorld() override;

    // One frame of frame_time (or the given real delta).
    void step();
    void step(double real_delta) { world.step(real_delta); }
    // Frames until at least `seconds` of real time have passed.
    void run_seconds(double seconds);
    void run_frames(int frames);

    bool logged(const std::string& text) const;
    std::vector<std::string> log_texts() const;

    SettingsStore store = SettingsStore::open(":memory:");
    World world;
    double frame_time = 1.0 / 60.0;
    std::vector<LogLine> log;

private:
    int sink_ = 0;
};

} // namespace toni::testing
