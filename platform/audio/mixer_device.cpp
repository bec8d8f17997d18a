#include "platform/audio/mixer_device.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace toni {
namespace {

constexpr int k_buffer_frames = 1024; // about 21 ms at 48 kHz

int mixer_volume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace

MixerDevice& MixerDevice::shared() {
    static MixerDevice device;
    return device;
}

bool MixerDevice::acquire(const char* driver) {
    if (open_) {
        ++users_;
        return true;
    }
    // While the user that failed is still here, the others get its answer.
    if (users_++ > 0) return false;
    // Room for every clip at once, so that a clip's first play in steady play allocates nothing.
    chunks_.reserve(k_clip_names.size());
    if (driver)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_error(std::string("audio: no audio output, running silent (") + SDL_GetError() + ")");
        return false;
    }
    // No format changes allowed: SDL converts for the device, so clips and effects always see
    // 16-bit stereo at our rate.
    if (Mix_OpenAudioDevice(k_audio_sample_rate, AUDIO_S16SYS, k_audio_channels, k_buffer_frames,
                            nullptr, 0) != 0) {
        log_error(std::string("audio: no audio device, running silent (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(k_channels);
    free_all_channels();
    open_ = true;
    return true;
}

void MixerDevice::release() {
    if (users_ == 0 || --users_ > 0 || !open_) return;
    // Closing waits for the audio thread (about 40 ms), so the device stays open for the next
    // user; the destructor closes it at exit.
    free_all_channels();
}

MixerDevice::~MixerDevice() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : chunks_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerDevice::free_all_channels() {
    Mix_HaltChannel(-1);
    free_channels_.clear();
    for (int c = k_channels - 1; c >= 0; --c) free_channels_.push_back(c);
}

int MixerDevice::claim_channel() {
    if (!open_ || free_channels_.empty()) return -1;
    const int c = free_channels_.back();
    free_channels_.pop_back();
    return c;
}

void MixerDevice::free_channel(int channel) {
    if (!open_ || channel < 0) return;
    Mix_HaltChannel(channel);
    free_channels_.push_back(channel);
}

void* MixerDevice::chunk_for(const AudioClip& clip) {
    for (auto& [c, chunk] : chunks_)
        if (c == &clip) return chunk;
    // The chunk only carries the channel (the effect writes what is heard); it points into the
    // clip, which lives for the whole run.
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(clip.samples.data())),
                          static_cast<Uint32>(clip.samples.size() * sizeof(int16_t)));
    chunks_.emplace_back(&clip, chunk);
    return chunk;
}

void MixerDevice::start(int channel, const AudioClip& clip, bool loop, float pitch, float volume,
                        bool held) {
    if (!open_ || channel < 0) return;
    // Halting takes the audio lock, so the effect is not running on this voice afterwards.
    Mix_HaltChannel(channel);
    Voice& v = voices_[static_cast<size_t>(channel)];
    v.clip = &clip;
    v.cursor = 0.0;
    v.pitch = pitch;
    v.loop = loop;
    v.held = held;
    v.gain_left = 1.0f;
    v.gain_right = 1.0f;
    Mix_Volume(channel, mixer_volume(volume));
    if (Mix_RegisterEffect(channel, &MixerDevice::mix_voice, nullptr, &v) == 0)
        log_error(std::string("audio: channel effect refused (") + Mix_GetError() + ")");
    // The carrier loops for ever; the effect ends a clip that does not loop.
    Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(chunk_for(clip)), -1);
    if (held) Mix_Pause(channel);
}

void MixerDevice::set_volume(int channel, float volume) {
    if (open_ && channel >= 0) Mix_Volume(channel, mixer_volume(volume));
}

void MixerDevice::set_pitch(int channel, float pitch) {
    if (open_ && channel >= 0) voices_[static_cast<size_t>(channel)].pitch = pitch;
}

void MixerDevice::set_loop(int channel, bool loop) {
    if (open_ && channel >= 0) voices_[static_cast<size_t>(channel)].loop = loop;
}

void MixerDevice::set_held(int channel, bool held) {
    if (!open_ || channel < 0) return;
    Voice& v = voices_[static_cast<size_t>(channel)];
    if (held) {
        v.held = true;
        Mix_Pause(channel);
    } else {
        Mix_Resume(channel);
        v.held = false;
    }
}

void MixerDevice::set_pan(int channel, float pan) {
    if (!open_ || channel < 0) return;
    Voice& v = voices_[static_cast<size_t>(channel)];
    // Equal power, scaled so that the centre keeps the clip's own level.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
    v.gain_left = std::cos(angle) * 1.41421356f;
    v.gain_right = std::sin(angle) * 1.41421356f;
}

bool MixerDevice::channel_playing(int channel) const {
    return open_ && channel >= 0 && Mix_Playing(channel) != 0;
}

bool MixerDevice::channel_paused(int channel) const {
    // SDL_mixer stamps a pause with SDL's millisecond clock, so a pause within the first
    // millisecond after the audio started reads as none; the voice's own hold is exact.
    if (!open_ || channel < 0) return false;
    return Mix_Paused(channel) != 0 || voices_[static_cast<size_t>(channel)].held.load();
}

float MixerDevice::channel_volume(int channel) const {
    if (!open_ || channel < 0) return 0.0f;
    return static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
}

// Audio thread: fills the channel's buffer from the clip at the voice's pitch, with linear
// interpolation between frames.
void MixerDevice::mix_voice(int, void* stream, int bytes, void* voice) {
    Voice& v = *static_cast<Voice*>(voice);
    auto* out = static_cast<int16_t*>(stream);
    const int frames = bytes / static_cast<int>(k_audio_channels * sizeof(int16_t));
    if (!v.clip || v.held.load(std::memory_order_relaxed)) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    const int16_t* in = v.clip->samples.data();
    const size_t count = v.clip->frames();
    const double length = static_cast<double>(count);
    const double step = v.pitch.load(std::memory_order_relaxed);
    const bool loop = v.loop.load(std::memory_order_relaxed);
    const float gains[k_audio_channels] = {v.gain_left.load(std::memory_order_relaxed),
                                           v.gain_right.load(std::memory_order_relaxed)};
    double cursor = v.cursor;
    for (int i = 0; i < frames; ++i) {
        if (cursor >= length) {
            if (!loop) {
                std::memset(out + 2 * i, 0,
                            static_cast<size_t>(frames - i) * k_audio_channels * sizeof(int16_t));
                break;
            }
            cursor = std::fmod(cursor, length);
        }
        const size_t a = static_cast<size_t>(cursor);
        const size_t b = a + 1 < count ? a + 1 : (loop ? 0 : a);
        const float f = static_cast<float>(cursor - static_cast<double>(a));
        for (int side = 0; side < k_audio_channels; ++side) {
            const float x0 = in[k_audio_channels * a + side];
            const float x1 = in[k_audio_channels * b + side];
            const float x = std::clamp(gains[side] * (x0 + f * (x1 - x0)), -32768.0f, 32767.0f);
            out[k_audio_channels * i + side] = static_cast<int16_t>(x);
        }
        cursor += step;
    }
    v.cursor = cursor;
}

} // namespace toni
