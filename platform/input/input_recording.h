#pragma once

#include "platform/core/world.h"
#include "platform/input/input_device.h"
#include "platform/input/input_script.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// What the input system took, frame by frame: the events, key presses, taps and screen sizes
// of each input phase, and each frame's real time. Written out as an input script on the frame
// clock (see input_script.h), which plays the run back exactly. Appending reuses storage
// reserved ahead, so a recorded frame allocates nothing until a reserve is used up.
class InputRecording {
public:
    InputRecording();

    // A new frame, stepped with `real_delta` of real time; what is added next belongs to it.
    void begin_frame(Ticks real_delta);
    uint64_t frames() const { return frames_; }

    void add(const InputEvent& event);
    void add_press(Key key);
    // `as`: the tap's name in the error line when nothing takes it.
    void add_tap(std::string_view path, std::string_view as);
    void add_screen(Vec2 pixels);
    size_t entry_count() const { return entries_.size(); }

    // The recording as the text of an input script: the seed and the scene of the run, the
    // frame times and the entries, one entry a line.
    std::string to_text(uint64_t seed, std::string_view scene) const;

private:
    struct Entry {
        uint64_t frame = 0;
        InputScript::Entry::Action action = InputScript::Entry::Action::event;
        InputEvent event;
        uint32_t text_at = 0, text_size = 0, as_size = 0; // tap: the path, then `as`, in text_
    };

    std::vector<Entry> entries_;
    std::vector<InputScript::FrameRun> frame_times_;
    std::string text_; // every tap's path and name, one after the other
    uint64_t frames_ = 0;
};

} // namespace toni
