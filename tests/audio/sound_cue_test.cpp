/*
 * Plays cues on objects placed around a camera at the origin and reads back volume, pan and
 * playing state from the audio system. The whole suite runs once for each output it is
 * instantiated with, so both must agree on loudness and timing. Readouts are taken only after a
 * step has followed the cue.
 */
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/camera.h"
#include "platform/core/registry.h"
#include "tests/support/test_world.h"

#include <string>

namespace toni {
namespace {

// The new sounds of play, each with its length, and how a cue is heard from the camera.
class SoundCueTest : public testing::TestWorld, public ::testing::WithParamInterface<AudioOutput> {
protected:
    static void SetUpTestSuite() {
        register_audio_types(Registry::shared());
        register_camera_type();
    }
    // The world belongs to the base class, so it exists before this reference is bound and
    // outlives it.
    SoundCueTest() : audio(world.add_system<AudioSystem>(GetParam())) {
        SceneObject& eye = world.create_object("eye"); // at the origin, looking along +z
        eye.add_component<Camera>();
    }
    SceneObject& thing_at(const Vec3& at) {
        SceneObject& o = world.create_object("thing");
        o.set_position(at);
        return o;
    }
    AudioSystem& audio;
};

TEST_P(SoundCueTest, EveryNewSoundPlaysOnceForItsLengthAndNearerIsLouder) {
    const struct {
        const char* clip;
        double seconds;
    } cases[] = {{"footstep", 0.12}, {"punch_hit", 0.25},  {"pickup", 0.35},
                 {"hurt", 0.4},      {"button_tap", 0.06}, {"car_door", 0.35}};
    for (const auto& c : cases) {
        ASSERT_NE(synthesised_clip(c.clip), nullptr) << c.clip;
        EXPECT_NEAR(synthesised_clip(c.clip)->length_seconds(), c.seconds, 1e-3) << c.clip;
        // One unit ahead of the camera against twenty units along +x, which is to the right when
        // looking along +z.
        SceneObject& near = thing_at(Vec3(0, 0, 1));
        SceneObject& far = thing_at(Vec3(20, 0, 0));
        AudioSource* a = play_cue(near, c.clip);
        AudioSource* b = play_cue(far, c.clip);
        ASSERT_TRUE(a && b) << c.clip;
        step();
        const AudioReadout ra = audio.readout(*a), rb = audio.readout(*b);
        EXPECT_TRUE(ra.playing && rb.playing) << c.clip;
        EXPECT_NEAR(ra.volume, 1.0f, 0.01f) << c.clip; // inside the full-volume reach
        EXPECT_GT(rb.volume, 0.0f) << c.clip;          // heard, but quieter
        EXPECT_LT(rb.volume, 0.5f * ra.volume) << c.clip;
        EXPECT_GT(rb.pan, 0.5f) << c.clip;              // off to the camera's right
        EXPECT_EQ(play_cue(near, c.clip), a) << c.clip; // the same source again
        // The wait starts after the second play_cue, so the clip's full length fits in it
        // whichever call the playback counts from, with 0.05 s to spare.
        run_seconds(c.seconds + 0.05);
        EXPECT_FALSE(audio.readout(*a).playing) << c.clip;
        // Destroyed objects go at the end of a step, so the step below clears both before the next
        // clip makes its own pair.
        world.destroy(near);
        world.destroy(far);
        step();
    }
}

TEST_P(SoundCueTest, BeyondItsReachACueIsSilentAndTheSoundSwitchHoldsEveryCue) {
    AudioSource* gone = play_cue(thing_at(Vec3(0, 0, 60)), "car_door");
    ASSERT_NE(gone, nullptr);
    step();
    EXPECT_EQ(audio.readout(*gone).volume, 0.0f);

    audio.set_paused(true); // the sound switch turned off
    AudioSource* tap = play_cue(thing_at(Vec3(0, 0, 0)), "button_tap", false);
    ASSERT_NE(tap, nullptr);
    step();
    EXPECT_TRUE(audio.readout(*tap).paused);
    // A full second is far more than the clip's 0.06 s, so a clock that still ran would show in
    // time().
    run_seconds(1.0);
    EXPECT_NEAR(tap->time(), 0.0, 1e-9); // held, not played away
    audio.set_paused(false);
    run_seconds(0.2);
    EXPECT_FALSE(audio.readout(*tap).playing);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundCueTest,
                         ::testing::Values(AudioOutput::dummy, AudioOutput::silent),
                         [](const auto& info) {
                             // These names become part of the test names, so they must be unique
                             // and alphanumeric.
                             return info.param == AudioOutput::dummy ? std::string("Mixer")
                                                                     : std::string("Silent");
                         });

} // namespace
} // namespace toni
