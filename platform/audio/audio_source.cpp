/*
 * Holds the playback state of one sound and hands the playing itself to the audio system. Waking
 * clamps the loaded fields, resolves the clip name and fetches the system; play() and stop() then
 * enter and leave that system, and setters that affect a running sound ask it to refresh.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>

namespace toni {

// Leaves the audio system while the object is still whole; does nothing if disabling has already
// stopped it.
AudioSource::~AudioSource() {
    stop();
}

void AudioSource::declare(TypeBuilder<AudioSource>& type) {
    type.field("clip", &AudioSource::clip_name_)
        .field("play_on_awake", &AudioSource::play_on_awake_)
        .field("loop", &AudioSource::loop_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch_)
        .field("mute", &AudioSource::mute_)
        .field("spatial", &AudioSource::spatial_)
        .field("max_distance", &AudioSource::max_distance_)
        .carry(&AudioSource::clip_);
}

void register_audio_types(Registry& registry) {
    registry.add<AudioSource>("AudioSource");
}

void AudioSource::on_awake() {
    // Scene files write the fields directly.
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    pitch_ = std::clamp(pitch_, 0.0f, 3.0f);
    max_distance_ = std::max(max_distance_, k_full_distance);
    set_clip(clip_name_);
    system_ = world().system<AudioSystem>();
}

void AudioSource::on_enable() {
    if (play_on_awake_) play();
}

void AudioSource::on_disable() {
    stop();
}

void AudioSource::play() {
    if (!clip_ || !is_active_and_enabled()) return;
    // A source that already plays is rewound and handed to start() again, without a stop()
    // between.
    position_ = 0.0;
    playing_ = true;
    if (system_) system_->start(*this);
}

void AudioSource::stop() {
    if (!playing_) return;
    if (system_) system_->stop(*this);
    playing_ = false;
    position_ = 0.0;
}

void AudioSource::set_clip(std::string_view name) {
    const AudioClip* clip = name.empty() ? nullptr : synthesised_clip(name);
    if (!name.empty() && !clip)
        log_error("AudioSource on '" + object().name() + "': no clip named '" + std::string(name) +
                  "' (" + clip_name_list() + ")");
    // Clips are cached by name, so naming the current one again gives the same pointer and
    // playback goes on. An unknown name gives null, which stops a playing source, yet the name is
    // still kept.
    if (clip != clip_) stop();
    clip_name_.assign(name);
    clip_ = clip;
}

void AudioSource::set_mute(bool mute) {
    mute_ = mute;
    if (playing_ && system_) system_->refresh(*this);
}

void AudioSource::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (playing_ && system_) system_->refresh(*this);
}

void AudioSource::set_pitch(float pitch) {
    pitch_ = std::clamp(pitch, 0.0f, 3.0f);
    if (playing_ && system_) system_->refresh(*this);
}

void AudioSource::set_spatial(bool on) {
    spatial_ = on;
    // output_volume() multiplies by the distance gain even when not spatial, so the last value
    // must not linger.
    if (!on) {
        distance_gain_ = 1.0f;
        pan_ = 0.0f;
    }
    if (playing_ && system_) system_->refresh(*this);
}

void AudioSource::set_max_distance(float metres) {
    // A request for 0.5 m becomes 2 m.
    max_distance_ = std::max(metres, k_full_distance);
}

void AudioSource::set_loop(bool loop) {
    loop_ = loop;
    if (playing_ && system_) system_->refresh(*this);
}

} // namespace toni
