/*
 * Loads, writes and plays back recordings of a run. main loads one before the world exists, to
 * take its seed and scene, then hands its input to the input system and its frame times to
 * run_replay.
 */
#include "app/recording.h"

#include "app/stop_signal.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

#include <algorithm>
#include <fstream>

namespace toni {

InputScript load_recording(const std::string& path) {
    InputScript script = load_input_script(path);
    // Ordinary input scripts load through the same function, so the two things a replay needs are
    // checked here.
    if (script.clock != InputScript::Clock::frame || script.frame_times.empty())
        throw InputScriptError(path + ": not a recording: it needs \"clock\": \"frame\" and "
                                      "\"frame_times\"");
    uint64_t frames = 0;
    for (const InputScript::FrameRun& run : script.frame_times) {
        // Capping each run at one over the limit of 5,184,000 keeps the sum from overflowing,
        // however large the count, and still trips the test below.
        frames += std::min(run.count, k_max_recorded_frames + 1);
        if (frames > k_max_recorded_frames)
            throw InputScriptError(path + ": frame_times: more than " +
                                   std::to_string(k_max_recorded_frames) +
                                   " frames (a day of game time), which a replay does not play");
    }
    return script;
}

std::string write_recording(const InputSystem& input, const std::string& path, uint64_t seed,
                            const std::string& scene) {
    const InputRecording* recording = input.recording();
    if (!recording) return "nothing was recorded for " + path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << recording->to_text(seed, scene);
    out.close();
    // Tested after close, which flushes, so a failed open, write or flush ends up here.
    if (!out) return "cannot write the recording " + path;
    return "";
}

int run_replay(World& world, FrameTimes frames, double seconds) {
    while (world.time_seconds() < seconds && !stop_signal()) {
        const auto dt = frames.next();
        // The recording has run out of frames. With `seconds` infinite, this is its normal end.
        if (!dt) break;
        world.step(*dt);
        if (world.quit_requested()) break;
    }
    return world.exit_code();
}

} // namespace toni
