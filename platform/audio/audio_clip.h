#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// Every clip plays at this rate, in 16-bit stereo: the mixer is opened in exactly this format.
inline constexpr int k_audio_sample_rate = 48000; // frames per second
inline constexpr int k_audio_channels = 2;

// A sound made in code: interleaved 16-bit stereo frames at k_audio_sample_rate.
struct AudioClip {
    std::string_view name;
    std::vector<int16_t> samples; // left, right, left, right, ...
    bool seamless_loop = false;   // the last frame runs on into the first

    std::size_t frames() const { return samples.size() / k_audio_channels; }
    double length_seconds() const {
        return static_cast<double>(frames()) / static_cast<double>(k_audio_sample_rate);
    }
};

// The clips the game's sources can name: a gunshot (0.4 s), an engine loop (1 s, seamless), the
// theme tune (8 s at 120 beats a minute, seamless), and the short sounds of play: a footstep,
// a punch landing, a pickup's chime, the player hurt, a button's tap and a car door.
inline constexpr std::array<std::string_view, 9> k_clip_names{
    "gunshot", "engine_loop", "theme",      "footstep", "punch_hit",
    "pickup",  "hurt",        "button_tap", "car_door"};

// "gunshot, engine_loop, ..." for error lines.
std::string clip_name_list();

// The named clip, synthesised on first use and kept for the rest of the run (main thread only);
// nullptr for a name that is not in k_clip_names.
const AudioClip* synthesised_clip(std::string_view name);

} // namespace toni
