/*
 * Checks the built-in sound clips as raw samples, with no audio output involved. Each clip is
 * measured for length, loudness, peak and looping, and small helpers do the measuring over
 * interleaved 16-bit samples. The remaining tests cover name lookup, the seam of looping clips and
 * the gunshot's decay.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace toni {
namespace {

struct ClipCase {
    const char* name;
    double seconds;
    bool seamless;
};
// GoogleTest finds this by argument type, so it has to stay in the namespace of ClipCase.
void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

// Scaled so that a constant full-scale signal gives 1.0; the 0.05 limit is then about 1638 in
// sample units. The sum is a double because the squares would overflow an int. The clip must not
// be empty.
double rms(const AudioClip& clip) {
    double sum = 0;
    for (int16_t s : clip.samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(clip.samples.size())) / 32768.0;
}

int peak(const AudioClip& clip) {
    int p = 0;
    for (int16_t s : clip.samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// The largest step between neighbouring frames on one side.
int largest_step(const AudioClip& clip) {
    // Samples of the sides alternate, so the same side one frame earlier is k_audio_channels back,
    // and the loop starts at the second frame.
    int step = 0;
    for (size_t i = k_audio_channels; i < clip.samples.size(); ++i)
        step = std::max(step, std::abs(clip.samples[i] - clip.samples[i - k_audio_channels]));
    return step;
}

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTest, IsAudibleUnclippedAndAsLongAsDocumented) {
    const ClipCase c = GetParam();
    const AudioClip* clip = synthesised_clip(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_NEAR(clip->length_seconds(), c.seconds, 1e-6);
    EXPECT_EQ(clip->samples.size() % k_audio_channels, 0u);
    EXPECT_GT(rms(*clip), 0.05) << "too quiet to hear";
    EXPECT_LT(peak(*clip), 32767) << "clipped";
    EXPECT_GT(peak(*clip), 16000);
    EXPECT_EQ(clip->seamless_loop, c.seamless);
    EXPECT_EQ(synthesised_clip(c.name), clip) << "made once, then shared";
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipTest,
                         ::testing::Values(ClipCase{"gunshot", 0.4, false},
                                           ClipCase{"engine_loop", 1.0, true},
                                           ClipCase{"theme", 8.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipNames, EveryListedNameHasAClipAndNoOtherDoes) {
    for (std::string_view name : k_clip_names) EXPECT_NE(synthesised_clip(name), nullptr) << name;
    // Lookup is exact: upper case, a trailing space or an empty name finds nothing.
    for (const char* name : {"", "Gunshot", "theme ", "music"})
        EXPECT_EQ(synthesised_clip(name), nullptr) << name;
}

TEST(ClipNames, LoopingClipsRunOnIntoTheirStartWithoutAClick) {
    for (std::string_view name : k_clip_names) {
        const AudioClip& clip = *synthesised_clip(name);
        if (!clip.seamless_loop) continue;
        // Index of the last frame's first sample; adding the side gives that side's last sample.
        const size_t last = clip.samples.size() - k_audio_channels;
        for (int side = 0; side < k_audio_channels; ++side) {
            // The jump from end to start may be no larger than the largest step inside the clip
            // itself.
            const int seam = std::abs(clip.samples[side] - clip.samples[last + side]);
            EXPECT_LE(seam, largest_step(clip)) << name << " side " << side;
        }
    }
}

TEST(ClipNames, TheGunshotStartsLoudAndDiesAway) {
    const AudioClip& clip = *synthesised_clip("gunshot");
    auto loudness = [&](double from, double to) {
        int p = 0;
        // Rounded down to a whole frame before multiplying, so a range always starts on the first
        // side.
        const auto a = static_cast<size_t>(from * k_audio_sample_rate) * k_audio_channels;
        const auto b = static_cast<size_t>(to * k_audio_sample_rate) * k_audio_channels;
        for (size_t i = a; i < b; ++i) p = std::max(p, std::abs(static_cast<int>(clip.samples[i])));
        return p;
    };
    EXPECT_GT(loudness(0.0, 0.05), 10 * loudness(0.35, 0.4));
}

} // namespace
} // namespace toni
