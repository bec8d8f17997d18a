/*
 * Keeps the list of playing sources in step with their mixer channels and works out how loud and
 * how far to the side each spatial source is heard. A source enters through start(), which lists
 * it, places it against the camera and claims a channel, and leaves through stop(), which undoes
 * both. Once a frame input_phase() re-places spatial sources, advances positions and ends finished
 * clips. This bookkeeping runs without a device too; only the mixer calls are skipped.
 */
#include "platform/audio/audio_system.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer_device.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace toni {
namespace {

// A variable that is set but empty counts as no display.
bool has_display() {
#ifdef __EMSCRIPTEN__
    return true; // the page: sound through the browser's Web Audio
#endif
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The SDL driver to ask for: null for SDL's own choice.
const char* driver_for(AudioOutput output) {
    switch (output) {
    case AudioOutput::automatic: {
        // An explicit SDL_AUDIODRIVER wins over the display test, so a headless run can still ask
        // for a real driver.
        const char* asked = std::getenv("SDL_AUDIODRIVER");
        if (asked && *asked) return asked;
        return has_display() ? nullptr : "dummy";
    }
    case AudioOutput::dummy:
        return "dummy";
    default:
        return nullptr;
    }
}

} // namespace

AudioSystem::AudioSystem(AudioOutput output) {
    playing_.reserve(MixerDevice::k_channels);
    // A failed acquire() still counts this system as a user, so the destructor's release() depends
    // on acquired_, not on device_open_.
    acquired_ = output != AudioOutput::silent;
    if (acquired_) device_open_ = MixerDevice::shared().acquire(driver_for(output));
}

AudioSystem::~AudioSystem() {
    // Channels go back before release(): the last release refills the free list, and a channel
    // freed after that would be listed twice and could be claimed by two sources. The loop doesn't
    // call stop(), which would reorder playing_ under it.
    for (AudioSource* s : playing_) {
        if (device_open_) MixerDevice::shared().free_channel(s->channel_);
        s->channel_ = -1;
        s->playing_ = false;
        s->system_ = nullptr;
    }
    playing_.clear();
    if (acquired_) MixerDevice::shared().release();
}

void AudioSystem::set_paused(bool paused) {
    if (paused == paused_) return;
    // Set even without a device, since input_phase() reads it to hold the positions.
    paused_ = paused;
    if (!device_open_) return;
    for (AudioSource* s : playing_) MixerDevice::shared().set_held(s->channel_, paused);
}

void AudioSystem::start(AudioSource& source) {
    // A stopped source keeps its old index, which may now be another's or past the end, so the
    // entry itself is compared. A source already listed restarts on its entry and channel.
    if (source.index_ >= playing_.size() || playing_[source.index_] != &source) {
        source.index_ = playing_.size();
        playing_.push_back(&source);
    }
    // Comes before the device check, so a silent run has a pan to read out, and before the mixer
    // reads the source's output volume.
    if (source.spatial_) place(&source);
    if (!device_open_) return;
    MixerDevice& mixer = MixerDevice::shared();
    if (source.channel_ < 0) source.channel_ = mixer.claim_channel();
    // The source stays listed without a channel, so its position still advances; its next start()
    // tries to claim one again.
    if (source.channel_ < 0) {
        if (!reported_full_)
            log_error("audio: all " + std::to_string(MixerDevice::k_channels) +
                      " channels are taken; '" + source.object().name() + "' plays unheard");
        reported_full_ = true;
        return;
    }
    mixer.start(source.channel_, *source.clip_, source.loop_, source.pitch_, source.output_volume(),
                paused_);
    // Must follow mixer.start(), which resets both side gains to 1.
    if (source.spatial_) mixer.set_pan(source.channel_, source.pan_);
}

void AudioSystem::stop(AudioSource& source) {
    if (device_open_) MixerDevice::shared().free_channel(source.channel_);
    // Cleared so that a second stop() can't give the same channel back twice.
    source.channel_ = -1;
    const std::size_t i = source.index_;
    if (i >= playing_.size() || playing_[i] != &source) return;
    // The last entry fills the gap, so removal takes constant time: with four playing, stopping
    // index 1 moves index 3 there. Stopping the last entry copies it onto itself before the pop.
    playing_[i] = playing_.back();
    playing_[i]->index_ = i;
    playing_.pop_back();
}

void AudioSystem::refresh(AudioSource& source) {
    if (!device_open_ || source.channel_ < 0) return;
    MixerDevice& mixer = MixerDevice::shared();
    mixer.set_volume(source.channel_, source.output_volume());
    mixer.set_pitch(source.channel_, source.pitch_);
    mixer.set_loop(source.channel_, source.loop_);
    mixer.set_pan(source.channel_, source.pan_);
}

// With `only`, the values are just stored and the caller passes them on; otherwise changed ones
// are sent through refresh().
void AudioSystem::place(AudioSource* only) {
    const Camera* camera = active_camera(world());
    if (!camera) return; // no listener: heard as they are
    const SceneObject& ear = camera->object();
    const Vec3 at = ear.position();
    const Vec3 right = ear.right();
    auto place_one = [&](AudioSource& s) {
        const Vec3 d = s.object().position() - at;
        const float distance = glm::length(d);
        const float reach = (s.max_distance_ - AudioSource::k_full_distance);
        // Without a positive reach, t stays 0 and the source has full gain at any distance.
        // Halfway through the reach t is 0.5, which gives a gain of 0.25.
        const float t =
            reach > 0.0f ? std::clamp((distance - AudioSource::k_full_distance) / reach, 0.0f, 1.0f)
                         : 0.0f;
        // Falls off fast near the listener and gently further out.
        s.distance_gain_ = (1.0f - t) * (1.0f - t);
        // The distance check avoids dividing by zero at the ear. The 0.8 keeps some sound on the
        // far side: directly right, the mixer's gains are about 0.22 left and 1.40 right.
        s.pan_ = distance > 0.01f ? 0.8f * glm::dot(d / distance, right) : 0.0f;
    };
    if (only) {
        place_one(*only);
        return;
    }
    for (AudioSource* s : playing_) {
        if (!s->spatial_) continue;
        // Comparing with the previous pass spares the mixer calls for sources that barely changed.
        const float gain = s->distance_gain_, pan = s->pan_;
        place_one(*s);
        if (std::abs(gain - s->distance_gain_) > 0.005f || std::abs(pan - s->pan_) > 0.005f)
            refresh(*s);
    }
}

void AudioSystem::input_phase() {
    if (paused_ || playing_.empty()) return;
    if (std::any_of(playing_.begin(), playing_.end(),
                    [](const AudioSource* s) { return s->spatial_; }))
        place(nullptr);
    const double dt = world().unscaled_delta_time();
    // Backwards, so that a source that ends (and is swapped out) leaves only visited ones behind.
    for (std::size_t i = playing_.size(); i-- > 0;) {
        AudioSource& s = *playing_[i];
        // Pitch scales the advance: half a second at pitch 2 moves one second into the clip.
        s.position_ += dt * s.pitch_;
        const double length = s.clip_->length_seconds();
        if (s.position_ < length) continue;
        // The overshoot carries over: 4.3 s into a 4 s loop becomes 0.3 s.
        if (s.loop_)
            s.position_ = std::fmod(s.position_, length);
        else
            s.stop();
    }
}

AudioReadout AudioSystem::readout(const AudioSource& source) const {
    AudioReadout r;
    // The position comes from the system's own count even on a device, so it reads the same in a
    // silent run.
    r.position = source.position_;
    if (device_open_ && source.channel_ >= 0) {
        const MixerDevice& mixer = MixerDevice::shared();
        r.on_device = true;
        r.playing = mixer.channel_playing(source.channel_);
        r.paused = mixer.channel_paused(source.channel_);
        r.volume = mixer.channel_volume(source.channel_);
    } else {
        r.playing = source.playing_;
        r.paused = source.playing_ && paused_;
        r.volume = source.playing_ ? source.output_volume() : 0.0f;
    }
    r.muted = r.playing && source.mute_;
    r.pan = source.pan_;
    return r;
}

} // namespace toni
