#include "platform/audio/audio_system.h"
#include "platform/render/focus_pause.h"
#include "platform/runtime/services.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace toni::testing {
namespace {

class FocusPauseTest : public TestWorld {
protected:
    FocusPauseTest() { install_services(world); }
};

// Losing the focus stops the world and the sound; regaining it gives the sound back the pause
// the game held (its own pause menu keeps the sound off).
TEST_F(FocusPauseTest, TheSoundComesBackToTheGamesOwnPause) {
    AudioSystem& audio = *world.system<AudioSystem>();
    for (const bool game_paused : {false, true}) {
        SCOPED_TRACE(game_paused);
        audio.set_paused(game_paused);
        FocusPause focus(world);
        EXPECT_FALSE(focus.update(true));
        EXPECT_TRUE(focus.update(false));
        EXPECT_TRUE(audio.paused());
        EXPECT_TRUE(focus.update(false)) << "still away";
        EXPECT_TRUE(audio.paused());
        EXPECT_FALSE(focus.update(true));
        EXPECT_EQ(audio.paused(), game_paused);
    }
}

} // namespace
} // namespace toni::testing
