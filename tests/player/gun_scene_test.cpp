/*
 * Loads the real scene "1", waits for the mission to start and checks the gun there instead of on
 * a hand-built player. The first test reads how the scene wires the mount, its muzzle, sound, mask
 * and marker. The second goes the whole way from a tap on the fire button to a hit soldier, its
 * logged death and its removal.
 */
#include "game/npc/man1_behaviour.h"
#include "game/player/GunShoot.h"
#include "game/register_game_types.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/runtime/services.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <string>

namespace toni {
namespace {

using GM = GameManager;

// The city as it ships, once mission 1 plays.
class GunSceneTest : public testing::TestWorld {
protected:
    // Services, types and a fresh game state come before the load, which needs them. The wait
    // gives up at 12 s of game time, so each test first asserts that the game has started.
    GunSceneTest() {
        install_services(world);
        register_game_types();
        reset_game_state();
        seed_random(25);
        world.load_scene_now("1");
        while (!GM::GAME_STARTED && world.time_seconds() < 12) step();
    }
    ~GunSceneTest() override { reset_game_state(); }
};

TEST_F(GunSceneTest, ToniCarriesTheGunOnAnAlwaysActiveMount) {
    ASSERT_TRUE(GM::GAME_STARTED);
    SceneObject& toni = *world.find("Toni");
    SceneObject& mount = *toni.child(1);
    EXPECT_TRUE(mount.active_self());
    auto* gun = mount.get_component<GunShoot>();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->gunEnd.get(), mount.find_child("gunEnd"));
    EXPECT_EQ(gun->gunAudio.get(), mount.get_component<AudioSource>());
    EXPECT_EQ(gun->gunAudio->clip_name(), "gunshot");
    EXPECT_FALSE(gun->gunAudio->play_on_awake());
    EXPECT_FLOAT_EQ(gun->fireRate, 0.25f);
    EXPECT_EQ(gun->beatable_mask, LayerMask::of({9, 11})); // buildings, soldiers
    ASSERT_TRUE(gun->target_canvas_ui);
    EXPECT_FALSE(gun->target_canvas_ui->active_self());
}

TEST_F(GunSceneTest, TheFireButtonShootsAndTheShotSoldierDiesWhenItReachesToni) {
    ASSERT_TRUE(GM::GAME_STARTED);
    SceneObject& toni = *world.find("Toni");
    // A soldier 8 m ahead of Toni, facing him: it sees him and comes.
    SceneObject& copy = world.instantiate(world.templates().get("soldier_01"),
                                          toni.position() + Vec3(0, 0.6f, 8), euler(0, 180, 0));
    // The death message looked for below starts with this name, which tells the copy from other
    // soldiers in the scene.
    copy.set_name("man_test");
    auto& soldier = *copy.get_component<man1_behaviour>();
    run_frames(2);
    ASSERT_TRUE(world.system<UiSystem>()->tap("Canvas/walk_controls/Fire"));
    run_frames(2);
    EXPECT_TRUE(logged("shoot"));
    EXPECT_TRUE(logged("Did Hit "));
    EXPECT_EQ(soldier.enemy_health, -1.0f);
    EXPECT_TRUE(toni.child(1)->get_component<GunShoot>()->target_canvas_ui->active_self());
    // The reference turns false once the soldier is destroyed, so the last loop can watch for its
    // removal without touching a dead object.
    const Ref<SceneObject> alive(copy);
    while (!logged("man_test iS Dead") && world.time_seconds() < 30) step();
    EXPECT_TRUE(logged("man_test iS Dead"));
    EXPECT_TRUE(soldier.stop_patrol_start_chase);
    const double died = world.time_seconds();
    while (alive && world.time_seconds() < died + 11) step();
    EXPECT_FALSE(alive);
    // Removal is due 10 s after the death message, within three frames at 60 a second; the loop
    // allows 11 s.
    EXPECT_NEAR(world.time_seconds(), died + 10, 0.05);
}

} // namespace
} // namespace toni
