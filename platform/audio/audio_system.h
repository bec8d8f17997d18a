#pragma once

#include "platform/core/system.h"

#include <cstddef>
#include <vector>

namespace toni {

class AudioSource;

// Where the sound goes.
enum class AudioOutput {
    automatic, // SDL_AUDIODRIVER when it is set; else the dummy driver without a display
               // (headless), the sound device with one
    device,    // SDL's own choice of sound device
    dummy,     // SDL's dummy driver: the mixer runs in real time and nothing is heard
    silent,    // no mixer at all
};

// What one source's output is now. With a mixer channel under it, the flags are what the mixer
// reports; otherwise (a silent run, or every channel taken) they come from the source's state.
struct AudioReadout {
    bool on_device = false; // a mixer channel carries the source
    bool playing = false;   // playing, audible or not
    bool paused = false;    // held by the global pause
    bool muted = false;     // playing at volume 0 because the source is muted
    float volume = 0.0f;    // the output volume now, 0..1 (0 while muted or not playing)
    double position = 0.0;  // seconds into the clip
    float pan = 0.0f;       // -1 left .. 1 right (a spatial source off to one side)
};

// The world's sound: plays its audio sources on the shared mixer and holds the global audio
// pause. Sources play on in unscaled time, whatever the time scale: their positions advance in
// the input phase by the frame's unscaled delta. When no output can be opened the system runs
// silent (one error line) and keeps every state, so the game and its tests run the same.
class AudioSystem : public System {
public:
    explicit AudioSystem(AudioOutput output = AudioOutput::automatic);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool device_open() const { return device_open_; }

    // ---- the global pause: all output stops and every source keeps its position; resuming
    // continues them. Sources started while paused start paused. It belongs to the world, so it
    // outlasts scene loads.
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // ---- read-outs for tests and tools
    AudioReadout readout(const AudioSource& source) const;
    std::size_t playing_count() const { return playing_.size(); }

    void input_phase() override;

private:
    friend class AudioSource;

    void start(AudioSource& source);
    void stop(AudioSource& source);
    void refresh(AudioSource& source); // volume, pitch and loop of a playing source
    // Distance gain and pan of the spatial sources playing (`only`: that one alone), from the
    // camera drawn.
    void place(AudioSource* only);

    std::vector<AudioSource*> playing_; // each knows its index here
    bool acquired_ = false;             // counted among the mixer's users, open or not
    bool device_open_ = false;
    bool paused_ = false;
    bool reported_full_ = false; // the "every channel taken" line is written once
};

} // namespace toni
