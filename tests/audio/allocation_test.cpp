#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/registry.h"
#include "tests/support/test_world.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations on the main thread while a test asks for it.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace toni {
namespace {

class AudioAllocationTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { register_audio_types(Registry::shared()); }

    AudioSource& add_source(const char* clip, bool loop) {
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
    run_frames(3);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 4; ++i) {
        shot.play();
        engine.set_mute(i % 2 == 0);
        engine.set_pitch(1.0f + 0.25f * static_cast<float>(i));
        audio.set_paused(true);
        run_frames(5);
        audio.set_paused(false);
        run_frames(40); // the shot ends each time
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(theme.is_playing());
}

} // namespace
} // namespace toni
