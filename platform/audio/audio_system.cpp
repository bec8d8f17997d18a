#include "platform/audio/audio_system.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer_device.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace toni {
namespace {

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
    acquired_ = output != AudioOutput::silent;
    if (acquired_) device_open_ = MixerDevice::shared().acquire(driver_for(output));
}

AudioSystem::~AudioSystem() {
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
    paused_ = paused;
    if (!device_open_) return;
    for (AudioSource* s : playing_) MixerDevice::shared().set_held(s->channel_, paused);
}

void AudioSystem::start(AudioSource& source) {
    if (source.index_ >= playing_.size() || playing_[source.index_] != &source) {
        source.index_ = playing_.size();
        playing_.push_back(&source);
    }
    if (!device_open_) return;
    MixerDevice& mixer = MixerDevice::shared();
    if (source.channel_ < 0) source.channel_ = mixer.claim_channel();
    if (source.channel_ < 0) {
        if (!reported_full_)
            log_error("audio: all " + std::to_string(MixerDevice::k_channels) +
                      " channels are taken; '" + source.object().name() + "' plays unheard");
        reported_full_ = true;
        return;
    }
    mixer.start(source.channel_, *source.clip_, source.loop_, source.pitch_, source.output_volume(),
                paused_);
}

void AudioSystem::stop(AudioSource& source) {
    if (device_open_) MixerDevice::shared().free_channel(source.channel_);
    source.channel_ = -1;
    const std::size_t i = source.index_;
    if (i >= playing_.size() || playing_[i] != &source) return;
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
}

void AudioSystem::input_phase() {
    if (paused_ || playing_.empty()) return;
    const double dt = world().unscaled_delta_time();
    // Backwards, so that a source that ends (and is swapped out) leaves only visited ones behind.
    for (std::size_t i = playing_.size(); i-- > 0;) {
        AudioSource& s = *playing_[i];
        s.position_ += dt * s.pitch_;
        const double length = s.clip_->length_seconds();
        if (s.position_ < length) continue;
        if (s.loop_)
            s.position_ = std::fmod(s.position_, length);
        else
            s.stop();
    }
}

AudioReadout AudioSystem::readout(const AudioSource& source) const {
    AudioReadout r;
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
    return r;
}

} // namespace toni
