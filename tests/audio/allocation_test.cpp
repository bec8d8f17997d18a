/*
 * Checks that audio playback makes no heap allocations once it is running. Two loops and a
 * one-shot clip are set up first, then playing, muting, changing pitch, pausing and ending are
 * repeated inside a counted section.
 */
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/registry.h"
#include "tests/support/allocation_count.h"
#include "tests/support/test_world.h"

namespace toni {
namespace {

class AudioAllocationTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { register_audio_types(Registry::shared()); }

    AudioSource& add_source(const char* clip, bool loop) {
        // The object stays detached until its clip and loop flag are set, because joining the
        // world starts a source that plays on awake.
        SceneObject& o = world.create_detached(clip, nullptr);
        auto& s = o.add_component<AudioSource>();
        s.set_clip(clip);
        s.set_loop(loop);
        world.adopt(o);
        return s;
    }

    AudioSystem& audio = world.add_system<AudioSystem>(AudioOutput::dummy);
};

TEST_F(AudioAllocationTest, PlayingPausingMutingAndEndingAllocateNothing) {
    AudioSource& theme = add_source("theme", true);
    AudioSource& engine = add_source("engine_loop", true);
    AudioSource& shot = add_source("gunshot", false);
    // These frames come before the count, so allocations made while starting up are left out.
    run_frames(3);
    const long counted = testing::allocations_during([&] {
        for (int i = 0; i < 4; ++i) {
            shot.play();
            engine.set_mute(i % 2 == 0);
            engine.set_pitch(1.0f + 0.25f * static_cast<float>(i));
            audio.set_paused(true);
            run_frames(5);
            audio.set_paused(false);
            run_frames(40); // the shot ends each time
        }
    });
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(theme.is_playing());
}

} // namespace
} // namespace toni
