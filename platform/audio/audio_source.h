#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

#include <string>
#include <string_view>

namespace toni {

struct AudioClip;
class AudioSystem;

// Plays one synthesised clip (see audio_clip.h) on its scene object. Playing needs the source
// enabled on an active object; disabling or deactivating it stops it. A source that plays on
// awake starts each time it becomes enabled and active.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    static void declare(TypeBuilder<AudioSource>& type);

    // Starts the clip from its beginning, restarting it when it plays already.
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    double time() const { return position_; } // seconds into the clip

    // The clip play() starts; nullptr when the name is empty or unknown. Changing the clip of
    // a playing source stops it.
    const AudioClip* clip() const { return clip_; }
    const std::string& clip_name() const { return clip_name_; }
    void set_clip(std::string_view name);

    // A muted source plays on silently: its position keeps advancing.
    bool mute() const { return mute_; }
    void set_mute(bool mute);
    float volume() const { return volume_; }
    void set_volume(float volume); // clamped to 0..1
    float pitch() const { return pitch_; }
    void set_pitch(float pitch); // playback speed, clamped to 0..3
    bool loop() const { return loop_; }
    void set_loop(bool loop);
    // A spatial source is heard from where its object stands: quieter with distance from the
    // listener (the camera drawn), silent from max_distance metres on, and panned to its side.
    bool spatial() const { return spatial_; }
    void set_spatial(bool on);
    float max_distance() const { return max_distance_; }
    void set_max_distance(float metres);           // at least k_full_distance
    static constexpr float k_full_distance = 2.0f; // metres: full volume up to here

    bool play_on_awake() const { return play_on_awake_; }
    void set_play_on_awake(bool on) { play_on_awake_ = on; } // counts from the next enabling

protected:
    void on_awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    friend class AudioSystem;

    float output_volume() const { return mute_ ? 0.0f : volume_ * distance_gain_; }

    std::string clip_name_;      // "clip": a name of k_clip_names
    bool play_on_awake_ = true;  // "play_on_awake"
    bool loop_ = false;          // "loop"
    float volume_ = 1.0f;        // "volume", 0..1
    float pitch_ = 1.0f;         // "pitch", 0..3, 1 is the clip's own speed
    bool mute_ = false;          // "mute"
    bool spatial_ = false;       // "spatial"
    float max_distance_ = 40.0f; // "max_distance", metres

    float distance_gain_ = 1.0f; // from the listener, for a spatial source
    float pan_ = 0.0f;           // -1 left .. 1 right

    const AudioClip* clip_ = nullptr;
    AudioSystem* system_ = nullptr; // taken at awake; none: the source never advances
    bool playing_ = false;
    double position_ = 0.0; // seconds
    int channel_ = -1;      // mixer channel while playing on the device
    std::size_t index_ = 0; // in the system's playing list while playing
};

// Makes "AudioSource" known to scene files.
void register_audio_types(Registry& registry);

} // namespace toni
