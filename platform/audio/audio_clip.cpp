#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace toni {
namespace {

constexpr double k_two_pi = 6.283185307179586;
constexpr double k_rate = k_audio_sample_rate;

// One channel of float samples in -1..1 per side, before conversion.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
};

// A fixed noise source, so that every run makes the same clips.
class Noise {
public:
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_ = 0x2545f491u;
};

// Scales the loudest sample to `peak` and converts to interleaved 16-bit frames.
std::vector<int16_t> to_pcm(const Stereo& s, float peak) {
    float loudest = 0.0f;
    for (std::size_t i = 0; i < s.left.size(); ++i)
        loudest = std::max({loudest, std::fabs(s.left[i]), std::fabs(s.right[i])});
    const float gain = loudest > 0.0f ? peak / loudest : 0.0f;
    std::vector<int16_t> out(s.left.size() * k_audio_channels);
    auto convert = [gain](float x) {
        return static_cast<int16_t>(std::lround(std::clamp(x * gain, -1.0f, 1.0f) * 32767.0f));
    };
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        out[2 * i] = convert(s.left[i]);
        out[2 * i + 1] = convert(s.right[i]);
    }
    return out;
}

std::size_t frames_for(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * k_rate));
}

// A crack of filtered noise over a falling low thump.
Stereo synth_gunshot() {
    Stereo s(frames_for(0.4));
    Noise noise;
    float filtered = 0.0f;
    double phase = 0.0;
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        const double t = static_cast<double>(i) / k_rate;
        // The noise darkens as the crack dies away.
        const float cutoff = static_cast<float>(0.15 + 0.75 * std::exp(-t / 0.03));
        filtered += cutoff * (noise.next() - filtered);
        const double crack = std::exp(-t / 0.05);
        const double pitch = 50.0 + 110.0 * std::exp(-t / 0.04); // Hz
        phase += k_two_pi * pitch / k_rate;
        const double thump = std::sin(phase) * std::exp(-t / 0.12);
        const double attack = std::min(1.0, t / 0.001);
        const float v = static_cast<float>(attack * (0.8 * filtered * crack + 0.7 * thump));
        s.left[i] = v;
        s.right[i] = v;
    }
    return s;
}

// Harmonics of a 40 Hz idle with a 20 Hz firing pulse. Every component has a whole number of
// periods in the clip's one second, so the loop has no seam.
Stereo synth_engine_loop() {
    Stereo s(frames_for(1.0));
    constexpr double k_base = 40.0;                                          // Hz
    constexpr double k_phases[8] = {0.0, 1.3, 2.1, 0.7, 2.9, 1.8, 0.4, 2.5}; // radians
    constexpr double k_pulse = 20.0;                                         // Hz
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        const double t = static_cast<double>(i) / k_rate;
        double v = 0.0;
        for (int k = 1; k <= 8; ++k) v += std::sin(k_two_pi * k * k_base * t + k_phases[k - 1]) / k;
        v *= 1.0 - 0.35 * (0.5 + 0.5 * std::sin(k_two_pi * k_pulse * t));
        s.left[i] = static_cast<float>(v);
        s.right[i] = static_cast<float>(v);
    }
    return s;
}

double midi_frequency(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Adds one note of a few harmonics, shaped by a quick attack, a decay to a sustain level and a
// release that reaches silence at the note's end, so notes join without clicks.
void add_note(Stereo& s, int note, double start, double length, const std::vector<double>& partials,
              double attack, double release, float gain_left, float gain_right) {
    const double f = midi_frequency(note);
    const std::size_t first = frames_for(start);
    const std::size_t count = frames_for(length);
    for (std::size_t j = 0; j < count && first + j < s.left.size(); ++j) {
        const double t = static_cast<double>(j) / k_rate;
        double env = t < attack ? t / attack : 0.55 + 0.45 * std::exp(-(t - attack) / 0.08);
        const double to_end = length - t;
        if (to_end < release) env *= std::max(0.0, to_end / release);
        double v = 0.0;
        for (std::size_t k = 0; k < partials.size(); ++k)
            v += partials[k] * std::sin(k_two_pi * f * static_cast<double>(k + 1) * t);
        const float x = static_cast<float>(env * v);
        s.left[first + j] += gain_left * x;
        s.right[first + j] += gain_right * x;
    }
}

// Four bars in A minor: an eighth-note tune over a bass that changes every half bar.
Stereo synth_theme() {
    constexpr double k_beat = 0.5; // seconds, 120 beats a minute
    constexpr int k_rest = -1;
    constexpr int k_melody[32] = {69, 72, 76, 72, 74,     72, 69, 67, 69, 72,    76,
                                  79, 76, 74, 72, k_rest, 67, 71, 74, 71, 72,    71,
                                  67, 64, 65, 69, 72,     69, 71, 72, 69, k_rest};
    constexpr int k_bass[8] = {45, 45, 41, 43, 40, 40, 41, 45};
    Stereo s(frames_for(16 * k_beat));
    const std::vector<double> lead{1.0, 0.45, 0.2};
    const std::vector<double> bass{1.0, 0.3};
    for (int i = 0; i < 32; ++i)
        if (k_melody[i] != k_rest)
            add_note(s, k_melody[i], i * k_beat / 2, k_beat / 2, lead, 0.01, 0.04, 0.33f, 0.27f);
    for (int i = 0; i < 8; ++i)
        add_note(s, k_bass[i], i * 2 * k_beat, 2 * k_beat, bass, 0.02, 0.08, 0.5f, 0.5f);
    return s;
}

// A clip that sounds the same in both ears, `sample(t)` at each frame's time t in seconds.
template <typename Sample>
Stereo mono_clip(double seconds, Sample sample) {
    Stereo s(frames_for(seconds));
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        const float v = static_cast<float>(sample(static_cast<double>(i) / k_rate));
        s.left[i] = v;
        s.right[i] = v;
    }
    return s;
}

// A soft heel on pavement: a short burst of low-passed noise with a dull knock under it.
Stereo synth_footstep() {
    Noise noise;
    float filtered = 0.0f;
    return mono_clip(0.12, [&](double t) {
        filtered += 0.12f * (noise.next() - filtered);
        const double knock = std::sin(k_two_pi * 90.0 * t) * std::exp(-t / 0.02);
        const double attack = std::min(1.0, t / 0.002);
        return attack * (filtered * std::exp(-t / 0.03) * 2.5 + 0.5 * knock);
    });
}

// A body blow: a falling thud with a slap of bright noise on top.
Stereo synth_punch_hit() {
    Noise noise;
    double phase = 0.0;
    return mono_clip(0.25, [&](double t) {
        const double pitch = 70.0 + 140.0 * std::exp(-t / 0.025); // Hz
        phase += k_two_pi * pitch / k_rate;
        const double thud = std::sin(phase) * std::exp(-t / 0.07);
        const double slap = noise.next() * std::exp(-t / 0.012);
        const double attack = std::min(1.0, t / 0.001);
        return attack * (thud + 0.6 * slap);
    });
}

// Two rising bell notes, the second a fifth above the first.
Stereo synth_pickup() {
    Stereo s(frames_for(0.35));
    const std::vector<double> bell{1.0, 0.0, 0.35, 0.0, 0.15};
    add_note(s, 84, 0.0, 0.16, bell, 0.004, 0.03, 0.5f, 0.5f);
    add_note(s, 91, 0.11, 0.24, bell, 0.004, 0.08, 0.5f, 0.5f);
    return s;
}

// A short pained groan: a buzzy low voice sliding down, breathy at its start.
Stereo synth_hurt() {
    Noise noise;
    double phase = 0.0;
    return mono_clip(0.4, [&](double t) {
        const double pitch = 220.0 - 90.0 * t / 0.4; // Hz
        phase += k_two_pi * pitch / k_rate;
        double voice = 0.0;
        for (int k = 1; k <= 6; ++k) voice += std::sin(k * phase) / (k * k * 0.5 + 0.5);
        const double env = std::min(1.0, t / 0.02) * std::exp(-t / 0.18);
        return env * (voice + 0.3 * noise.next() * std::exp(-t / 0.05));
    });
}

// A dry click: a few milliseconds of a high tone.
Stereo synth_button_tap() {
    return mono_clip(0.06, [](double t) {
        const double env = std::min(1.0, t / 0.0005) * std::exp(-t / 0.008);
        return env * (std::sin(k_two_pi * 1800.0 * t) + 0.5 * std::sin(k_two_pi * 3100.0 * t));
    });
}

// A car door shutting: a latch's click, then the heavy low thump of the door.
Stereo synth_car_door() {
    Noise noise;
    float filtered = 0.0f;
    return mono_clip(0.35, [&](double t) {
        filtered += 0.05f * (noise.next() - filtered);
        const double latch = noise.next() * std::exp(-t / 0.004);
        const double body = std::sin(k_two_pi * 55.0 * t) * std::exp(-t / 0.09);
        const double rattle = filtered * std::exp(-t / 0.06) * 4.0;
        const double attack = std::min(1.0, t / 0.001);
        return attack * (0.5 * latch + body + rattle);
    });
}

std::unique_ptr<AudioClip> make_clip(std::string_view name) {
    auto clip = std::make_unique<AudioClip>();
    clip->name = name;
    if (name == "gunshot") {
        clip->samples = to_pcm(synth_gunshot(), 0.9f);
    } else if (name == "engine_loop") {
        clip->samples = to_pcm(synth_engine_loop(), 0.8f);
        clip->seamless_loop = true;
    } else if (name == "theme") {
        clip->samples = to_pcm(synth_theme(), 0.7f);
        clip->seamless_loop = true;
    } else if (name == "footstep") {
        clip->samples = to_pcm(synth_footstep(), 0.5f);
    } else if (name == "punch_hit") {
        clip->samples = to_pcm(synth_punch_hit(), 0.85f);
    } else if (name == "pickup") {
        clip->samples = to_pcm(synth_pickup(), 0.6f);
    } else if (name == "hurt") {
        clip->samples = to_pcm(synth_hurt(), 0.7f);
    } else if (name == "button_tap") {
        clip->samples = to_pcm(synth_button_tap(), 0.45f);
    } else if (name == "car_door") {
        clip->samples = to_pcm(synth_car_door(), 0.8f);
    } else {
        return nullptr;
    }
    return clip;
}

} // namespace

std::string clip_name_list() {
    std::string list;
    for (std::string_view name : k_clip_names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

const AudioClip* synthesised_clip(std::string_view name) {
    static std::map<std::string_view, std::unique_ptr<AudioClip>> cache;
    auto it = std::find(k_clip_names.begin(), k_clip_names.end(), name);
    if (it == k_clip_names.end()) return nullptr;
    auto& slot = cache[*it];
    if (!slot) slot = make_clip(*it);
    return slot.get();
}

} // namespace toni
