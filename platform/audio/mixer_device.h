#pragma once

#include "platform/audio/audio_clip.h"

#include <array>
#include <atomic>
#include <vector>

namespace toni {

// The program's one SDL2_mixer output, shared by every AudioSystem: the first user opens it and
// it stays open for the rest of the run (the first opening chooses the driver). Each playing source
// holds one mixer channel. A channel plays its clip through a resampling effect, so pitch and
// looping are ours and the mixer's own volume and pause apply on top. Main thread only; the audio
// thread reads only the voices.
class MixerDevice {
public:
    static constexpr int k_channels = 32;

    static MixerDevice& shared();

    // `driver` names an SDL audio driver ("dummy"), or is null for SDL's own choice; an open
    // device is used whatever the driver asked for. Returns whether the device is open. A
    // failure writes one error line, and later users get the same answer without trying again
    // until everyone has released it.
    bool acquire(const char* driver);
    // The last user's release stops every channel.
    void release();
    bool open() const { return open_; }

    // A free channel, or -1 when all are taken (or the device is closed).
    int claim_channel();
    // Stops the channel and gives it back.
    void free_channel(int channel);

    // Plays `clip` from its start on a claimed channel. A held channel starts paused and silent.
    void start(int channel, const AudioClip& clip, bool loop, float pitch, float volume, bool held);
    void set_volume(int channel, float volume); // 0..1
    void set_pitch(int channel, float pitch);
    void set_loop(int channel, bool loop);
    void set_held(int channel, bool held);
    // -1 full left .. 1 full right, equal power; 0 plays the clip's own stereo.
    void set_pan(int channel, float pan);

    // What the mixer itself reports for a channel.
    bool channel_playing(int channel) const;
    bool channel_paused(int channel) const;
    float channel_volume(int channel) const; // 0..1

private:
    MixerDevice() = default;
    ~MixerDevice();
    void free_all_channels();

    // What the effect reads on the audio thread. Changed while the channel plays only through
    // the atomics; the rest is set while the channel is halted.
    struct Voice {
        const AudioClip* clip = nullptr;
        double cursor = 0.0; // frames into the clip; audio thread only while playing
        std::atomic<float> pitch{1.0f};
        std::atomic<bool> loop{false};
        std::atomic<bool> held{false};
        std::atomic<float> gain_left{1.0f}, gain_right{1.0f};
    };
    static void mix_voice(int channel, void* stream, int bytes, void* voice);
    void* chunk_for(const AudioClip& clip);

    int users_ = 0;
    bool open_ = false;
    std::vector<int> free_channels_;
    std::array<Voice, k_channels> voices_;
    std::vector<std::pair<const AudioClip*, void*>> chunks_; // Mix_Chunk per clip
};

} // namespace toni
