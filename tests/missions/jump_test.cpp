/*
 * Checks that a jump request plays the Jump clip for about a second and that a second request
 * works afterwards. Each case starts a scene, waits for the game to start, sends the request by
 * one of three routes and reads the player's current clip. The InputSystem takes the button tap
 * and the space key directly, while the gamepad press goes through SDL's event queue and the
 * SdlInputDevice added in SetUp.
 */
#include "app/controls.h"
#include "game/state/GameManager.h"
#include "platform/animation/animator.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input_device.h"
#include "tests/input/sdl_events.h"
#include "tests/missions/mission_world.h"

#include <memory>
#include <string>

namespace toni {
namespace {

enum class JumpSource { button, space, pad_a };

struct JumpCase {
    const char* scene;
    JumpSource source;
    const char* name;
};

// The walk controls' Jump in both mission scenes, reached the three ways a player has: the
// on-screen button, the keyboard's space and a gamepad's A.
class JumpTest : public testing::MissionWorld, public ::testing::WithParamInterface<JumpCase> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing::start_sdl_events()); }
    static void TearDownTestSuite() { testing::stop_sdl_events(); }

    // The SDL queue is emptied before the scene starts, so events left by an earlier case cannot
    // trigger a jump here.
    void SetUp() override {
        InputSystem& input = *world.system<InputSystem>();
        input.add_device(std::make_unique<SdlInputDevice>(Vec2(1280, 720)));
        bind_game_keys(input);
        testing::flush_sdl_events();
        start_scene(GetParam().scene);
        for (int i = 0; i < 60 * 12 && !GameManager::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GameManager::GAME_STARTED);
        run_seconds(0.5);
    }
    void TearDown() override { testing::flush_sdl_events(); }

    void press_jump() {
        InputSystem& input = *world.system<InputSystem>();
        switch (GetParam().source) {
        case JumpSource::button:
            input.push_tap("Canvas/walk_controls/Jump");
            break;
        case JumpSource::space:
            // Press and release arrive together, so a jump must register even if the key is up
            // again within the same frame.
            input.push(InputEvent::key_event(Key::space, true));
            input.push(InputEvent::key_event(Key::space, false));
            break;
        case JumpSource::pad_a:
            ASSERT_TRUE(testing::push_pad_a_press());
            break;
        }
    }
    std::string clip() const {
        return manager().Player->get_component<Animator>()->current_clip_name();
    }
};

// The times bracket the clip's one second: 3 frames are 0.05 s, so the next checks fall at about
// 0.95 s, still jumping, and 1.15 s, finished.
TEST_P(JumpTest, JumpPlaysTheJumpClipForItsSecondThenGivesTheControlsBack) {
    ASSERT_EQ(clip(), "Idle");
    press_jump();
    run_frames(3);
    EXPECT_EQ(clip(), "Jump");
    run_seconds(0.9);
    EXPECT_EQ(clip(), "Jump");
    run_seconds(0.2);
    // Only rules out Jump, leaving open which clip follows.
    EXPECT_NE(clip(), "Jump");
    // Jump again, once the first has ended.
    press_jump();
    run_frames(3);
    EXPECT_EQ(clip(), "Jump");
}

INSTANTIATE_TEST_SUITE_P(Scenes, JumpTest,
                         ::testing::Values(JumpCase{"1", JumpSource::button, "CityButton"},
                                           JumpCase{"1", JumpSource::space, "CitySpace"},
                                           JumpCase{"1", JumpSource::pad_a, "CityPadA"},
                                           JumpCase{"14", JumpSource::button, "Mission2Button"},
                                           JumpCase{"14", JumpSource::space, "Mission2Space"},
                                           JumpCase{"14", JumpSource::pad_a, "Mission2PadA"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni
