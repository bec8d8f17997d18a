/*
 * Tests audio sources and the system that plays them, through the sources' own state and through
 * the readout of what the output is doing. The AudioTest cases each run twice, on the dummy mixer
 * and with no mixer, and must give the same positions and states both times. The MixerTest cases
 * cover what worlds have in common: opening the output, separate pauses and the limited number of
 * channels. Time advances by whole frames of 1/60 s, so the expected positions are frame counts.
 */
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/registry.h"
#include "tests/support/test_world.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace toni {
namespace {

// Far below one frame (about 0.0167 s), so a position that is a single frame off fails.
constexpr double k_tolerance = 1e-4; // seconds

// The same rules hold with the mixer under the sources (dummy driver) and with no mixer at all.
class AudioTest : public testing::TestWorld, public ::testing::WithParamInterface<AudioOutput> {
protected:
    static void SetUpTestSuite() { register_audio_types(Registry::shared()); }

    // The system is added before any test body runs, so it is in the world before the first
    // source.
    AudioTest() : audio(world.add_system<AudioSystem>(GetParam())) {}

    // A source that waits to be played, on an object of its own.
    AudioSource& source(const std::string& clip, bool loop = false) {
        // Everything is set while the object is detached. With play on awake off, adopting it
        // starts nothing and the test decides when to call play.
        SceneObject& o = world.create_detached(clip + "_source", nullptr);
        auto& s = o.add_component<AudioSource>();
        s.set_play_on_awake(false);
        s.set_clip(clip);
        s.set_loop(loop);
        world.adopt(o);
        return s;
    }

    AudioReadout out(const AudioSource& s) const { return audio.readout(s); }
    bool on_mixer() const { return GetParam() == AudioOutput::dummy; }

    void load_scene_text(const std::string& json) {
        const std::string path =
            ::testing::TempDir() + "audio_scene_" + std::to_string(getpid()) + ".json";
        // The temporary stream closes at the end of this statement, so the text is fully written
        // before the world reads the file.
        std::ofstream(path) << json;
        world.load_scene_file_now(path);
        std::remove(path.c_str());
    }

    AudioSystem& audio;
};

TEST_P(AudioTest, TheOutputIsTheOneAskedFor) {
    EXPECT_EQ(audio.device_open(), on_mixer());
    // The first log line is read only when the check fails, that is when the log has one.
    EXPECT_TRUE(log.empty()) << log.front().text;
}

TEST_P(AudioTest, APlayedClipRunsInRealTimeToItsEndAndStops) {
    AudioSource& shot = source("gunshot");
    EXPECT_FALSE(shot.is_playing());
    shot.play();
    EXPECT_TRUE(shot.is_playing());
    EXPECT_EQ(out(shot).on_device, on_mixer());
    EXPECT_TRUE(out(shot).playing);
    EXPECT_FALSE(out(shot).paused);
    EXPECT_FLOAT_EQ(out(shot).volume, 1.0f);

    // 12 frames are 0.2 s, half of the 0.4 s clip; the next 12 reach its end, where the position
    // goes back to 0.
    run_frames(12);
    EXPECT_NEAR(shot.time(), 12 * frame_time, k_tolerance);
    run_frames(12); // 0.4 s: the clip's length
    EXPECT_FALSE(shot.is_playing());
    EXPECT_FALSE(out(shot).playing);
    EXPECT_EQ(shot.time(), 0.0);
    EXPECT_EQ(audio.playing_count(), 0u);
}

TEST_P(AudioTest, PlayRestartsAPlayingClipFromItsBeginning) {
    AudioSource& shot = source("gunshot");
    shot.play();
    run_frames(15);
    // After the 20 frames below, 35 frames or 0.58 s have passed since the first play, beyond the
    // 0.4 s clip, but only 0.33 s since this one. The source still plays only if its position was
    // really reset.
    shot.play();
    EXPECT_EQ(shot.time(), 0.0);
    EXPECT_TRUE(out(shot).playing);
    EXPECT_EQ(audio.playing_count(), 1u);
    run_frames(20); // would have ended 0.25 s after the first start
    EXPECT_TRUE(shot.is_playing());
}

TEST_P(AudioTest, ALoopWrapsAroundAndStopEndsIt) {
    AudioSource& engine = source("engine_loop", true);
    engine.play();
    run_frames(90); // 1.5 s of a 1 s loop
    EXPECT_TRUE(engine.is_playing());
    // 1.5 s into a 1 s loop leaves 0.5 s: the position wraps and does not keep growing.
    EXPECT_NEAR(engine.time(), 0.5, k_tolerance);
    engine.stop();
    EXPECT_FALSE(engine.is_playing());
    EXPECT_FALSE(out(engine).playing);
    run_frames(3);
    EXPECT_EQ(engine.time(), 0.0);
}

TEST_P(AudioTest, MuteSilencesAPlayingSourceWhileItsPositionGoesOn) {
    AudioSource& engine = source("engine_loop", true);
    engine.set_volume(0.5f);
    engine.play();
    run_frames(6);
    engine.set_mute(true);
    EXPECT_TRUE(out(engine).playing);
    EXPECT_TRUE(out(engine).muted);
    // The readout gives the volume in effect, not the one set. Muting must leave the set volume
    // alone, or unmuting below could not return to 0.5.
    EXPECT_EQ(out(engine).volume, 0.0f);
    run_frames(6);
    EXPECT_NEAR(engine.time(), 12 * frame_time, k_tolerance);
    engine.set_mute(false);
    EXPECT_FALSE(out(engine).muted);
    EXPECT_NEAR(out(engine).volume, 0.5f, 0.01f);
}

TEST_P(AudioTest, AMutedSourceStartsSilentAndStaysMutedAcrossPlays) {
    AudioSource& shot = source("gunshot");
    shot.set_mute(true);
    shot.play();
    EXPECT_TRUE(out(shot).playing);
    EXPECT_EQ(out(shot).volume, 0.0f);
    // Playing again restarts the clip, and must not bring the volume back with it.
    shot.play();
    EXPECT_EQ(out(shot).volume, 0.0f);
}

TEST_P(AudioTest, TheGlobalPauseHoldsEverySourceWhereItIsAndResumingContinues) {
    AudioSource& theme = source("theme", true);
    AudioSource& shot = source("gunshot");
    theme.play();
    shot.play();
    run_frames(6);
    audio.set_paused(true);
    EXPECT_TRUE(out(theme).paused);
    EXPECT_TRUE(out(shot).paused);
    EXPECT_TRUE(out(theme).playing) << "paused, not stopped";
    // One second of paused frames is longer than the 0.4 s shot, so the shot would have ended if
    // the pause did not hold it.
    run_frames(60);
    EXPECT_NEAR(theme.time(), 6 * frame_time, k_tolerance);
    EXPECT_NEAR(shot.time(), 6 * frame_time, k_tolerance);

    audio.set_paused(false);
    EXPECT_FALSE(out(theme).paused);
    run_frames(6);
    EXPECT_NEAR(theme.time(), 12 * frame_time, k_tolerance);
}

TEST_P(AudioTest, ASoundStartedWhilePausedStartsPaused) {
    audio.set_paused(true);
    AudioSource& shot = source("gunshot");
    shot.play();
    // A source held by the pause still counts as playing; only its position stands still.
    EXPECT_TRUE(shot.is_playing());
    EXPECT_TRUE(out(shot).paused);
    // 30 frames are 0.5 s, more than the whole clip, yet the position must still be 0 when the
    // pause ends.
    run_frames(30);
    EXPECT_EQ(shot.time(), 0.0);
    audio.set_paused(false);
    run_frames(6);
    EXPECT_NEAR(shot.time(), 6 * frame_time, k_tolerance);
    EXPECT_FALSE(out(shot).paused);
}

TEST_P(AudioTest, TheGlobalPauseOutlastsASceneLoadAndHoldsTheNewScenesSources) {
    audio.set_paused(true);
    const char* scene = R"({"objects": [{"name": "theme", "components": [
        {"type": "AudioSource", "clip": "theme", "loop": true}]}]})";
    load_scene_text(scene);
    // The second load happens with a paused source already in the world, so the pause has to last
    // through that as well.
    load_scene_text(scene);
    EXPECT_TRUE(audio.paused());
    auto* theme = world.find("theme")->get_component<AudioSource>();
    EXPECT_TRUE(theme->is_playing()) << "plays on awake by default";
    EXPECT_TRUE(out(*theme).paused);
    run_frames(10);
    EXPECT_EQ(theme->time(), 0.0);
}

TEST_P(AudioTest, SoundRunsOnAtTimeScaleZero) {
    AudioSource& theme = source("theme", true);
    theme.play();
    // Time scale 0 stops game time, while the sound must still move on by 30 real frames, 0.5 s.
    world.set_time_scale(0.0f);
    run_frames(30);
    EXPECT_NEAR(theme.time(), 30 * frame_time, k_tolerance);
}

TEST_P(AudioTest, PitchIsPlaybackSpeed) {
    AudioSource& shot = source("gunshot");
    shot.set_pitch(2.0f);
    shot.play();
    run_frames(6);
    // At pitch 2 six frames of real time cover twelve frames of the clip, 0.2 s.
    EXPECT_NEAR(shot.time(), 12 * frame_time, k_tolerance);
    run_frames(6); // 0.2 s at double speed plays the whole 0.4 s
    EXPECT_FALSE(shot.is_playing());
    // Values out of range are clamped when set and not refused: pitch 9 becomes 3, and volume -1
    // becomes 0.
    shot.set_pitch(9.0f);
    EXPECT_EQ(shot.pitch(), 3.0f);
    shot.set_volume(-1.0f);
    EXPECT_EQ(shot.volume(), 0.0f);
}

TEST_P(AudioTest, SourcesPlayOnlyWhileEnabledOnAnActiveObject) {
    AudioSource& theme = source("theme", true);
    theme.set_play_on_awake(true);
    theme.object().set_active(false);
    // The call is dropped, not remembered. The source starts when the object is activated below
    // because play on awake is on.
    theme.play();
    EXPECT_FALSE(theme.is_playing()) << "an inactive object plays nothing";
    theme.object().set_active(true);
    EXPECT_TRUE(theme.is_playing()) << "plays on awake each time it is enabled";
    run_frames(10);
    theme.set_enabled(false);
    EXPECT_FALSE(theme.is_playing());
    EXPECT_FALSE(out(theme).playing);
    theme.set_enabled(true);
    // Enabling starts the clip afresh: the ten frames played before it was disabled are not
    // resumed.
    EXPECT_EQ(theme.time(), 0.0);
    EXPECT_TRUE(theme.is_playing());
}

TEST_P(AudioTest, ChangingTheClipStopsTheSourceAndAnUnknownClipIsReported) {
    AudioSource& s = source("engine_loop", true);
    s.play();
    s.set_clip("gunshot");
    EXPECT_FALSE(s.is_playing());
    s.set_clip("trumpet");
    EXPECT_EQ(s.clip(), nullptr);
    // Asserted before the entry is read, since indexing an empty log would be undefined. The
    // unknown name leaves the source with no clip and exactly one error line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, LogLevel::error);
    EXPECT_NE(log[0].text.find("no clip named 'trumpet'"), std::string::npos) << log[0].text;
    s.play();
    EXPECT_FALSE(s.is_playing()) << "nothing to play";
}

TEST_P(AudioTest, SceneFilesSetEveryField) {
    load_scene_text(R"({"objects": [{"name": "car", "components": [
        {"type": "AudioSource", "clip": "engine_loop", "loop": true, "volume": 0.25,
         "pitch": 1.5, "mute": true, "play_on_awake": false}]}]})");
    const auto* s = world.find("car")->get_component<AudioSource>();
    // Compares pointers: a clip is made once and shared, so the scene's source must hold that same
    // object.
    EXPECT_EQ(s->clip(), synthesised_clip("engine_loop"));
    EXPECT_TRUE(s->loop());
    EXPECT_FLOAT_EQ(s->volume(), 0.25f);
    EXPECT_FLOAT_EQ(s->pitch(), 1.5f);
    EXPECT_TRUE(s->mute());
    EXPECT_FALSE(s->is_playing());
}

TEST_P(AudioTest, ACopyKeepsTheFieldsAndStartsOnItsOwn) {
    AudioSource& engine = source("engine_loop", true);
    engine.set_volume(0.3f);
    engine.play();
    run_frames(10);
    SceneObject& copy = world.instantiate(engine.object(), Vec3(0), k_identity);
    auto* s = copy.get_component<AudioSource>();
    // The copy also has play on awake off, taken from the helper's settings, so it stays quiet
    // until it is played.
    EXPECT_FALSE(s->is_playing()) << "copies the fields, not the playback";
    EXPECT_FLOAT_EQ(s->volume(), 0.3f);
    s->play();
    EXPECT_EQ(audio.playing_count(), 2u);
    world.destroy(copy);
    // The count is read after a step has followed the destroy call.
    step();
    EXPECT_EQ(audio.playing_count(), 1u) << "a destroyed source stops";
}

// The last argument names each variant, so a failure reads as Mixer or Silent instead of a number.
INSTANTIATE_TEST_SUITE_P(Outputs, AudioTest,
                         ::testing::Values(AudioOutput::dummy, AudioOutput::silent),
                         [](const auto& info) {
                             return std::string(info.param == AudioOutput::dummy ? "Mixer"
                                                                                 : "Silent");
                         });

// ---- the shared mixer

class MixerTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { register_audio_types(Registry::shared()); }
};

TEST_F(MixerTest, AnOutputThatCannotOpenRunsSilentWithOneErrorLine) {
    // SDL takes its audio driver from this variable, so an unknown name makes opening the output
    // fail.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        World w;
        auto& audio = w.add_system<AudioSystem>(AudioOutput::automatic);
        if (audio.device_open()) {
            // The skip leaves the test at once, so the variable is cleared first; otherwise it
            // would stay set for later tests in the same process.
            unsetenv("SDL_AUDIODRIVER");
            GTEST_SKIP() << "an earlier test of this run opened the mixer, which then serves "
                            "every driver; ctest runs this test on its own";
        }
        World second;
        auto& also = second.add_system<AudioSystem>(AudioOutput::automatic);
        EXPECT_FALSE(audio.device_open());
        EXPECT_FALSE(also.device_open());
    }
    unsetenv("SDL_AUDIODRIVER");
    // Two worlds failed to open the output, but only one line is expected: the failure is not
    // reported for each world.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, LogLevel::error);
    EXPECT_NE(log[0].text.find("running silent"), std::string::npos) << log[0].text;

    // Created after both failed worlds are gone, with the variable cleared, to show that a failure
    // is not kept for good.
    World again;
    EXPECT_TRUE(again.add_system<AudioSystem>(AudioOutput::dummy).device_open())
        << "a later world tries again";
}

TEST_F(MixerTest, WorldsShareTheMixerAndEachHoldsItsOwnPause) {
    auto& a = world.add_system<AudioSystem>(AudioOutput::dummy);
    World other;
    auto& b = other.add_system<AudioSystem>(AudioOutput::dummy);
    // The return type is spelled out because a deduced one would drop the reference and return a
    // copy. Play on awake keeps its default, so adopting the object starts the source.
    auto play = [](World& w) -> AudioSource& {
        SceneObject& o = w.create_detached("theme", nullptr);
        auto& s = o.add_component<AudioSource>();
        s.set_clip("theme");
        w.adopt(o);
        return s;
    };
    AudioSource& sa = play(world);
    AudioSource& sb = play(other);
    a.set_paused(true);
    EXPECT_TRUE(a.readout(sa).paused);
    EXPECT_FALSE(b.readout(sb).paused);
    EXPECT_TRUE(b.readout(sb).on_device);
}

TEST_F(MixerTest, MoreSourcesThanChannelsPlayOnUnheardWithOneErrorLine) {
    auto& audio = world.add_system<AudioSystem>(AudioOutput::dummy);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) {
        SceneObject& o = world.create_detached("engine" + std::to_string(i), nullptr);
        auto& s = o.add_component<AudioSource>();
        s.set_clip("engine_loop");
        s.set_loop(true);
        world.adopt(o);
        sources.push_back(&s);
    }
    EXPECT_EQ(audio.playing_count(), 40u);
    int heard = 0;
    // All 40 sources count as playing, but only 32 have a channel. The other eight run on unheard,
    // and they share one log line.
    for (auto* s : sources) heard += audio.readout(*s).on_device ? 1 : 0;
    EXPECT_EQ(heard, 32);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("channels are taken"), std::string::npos);
    // Stopping a source gives its channel back. The last source, started when the channels were
    // already taken, gets one when it is played again.
    for (int i = 0; i < 8; ++i) sources[static_cast<size_t>(i)]->stop();
    sources.back()->play();
    EXPECT_TRUE(audio.readout(*sources.back()).on_device) << "a freed channel is used again";
}

} // namespace
} // namespace toni
