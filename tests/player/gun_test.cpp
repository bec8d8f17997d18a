#include "game/npc/man1_behaviour.h"
#include "game/player/GunShoot.h"
#include "platform/audio/audio_source.h"
#include "platform/core/debug_draw.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/runtime/services.h"
#include "tests/player/player_world.h"

#include <algorithm>
#include <string>
#include <vector>

namespace toni {
namespace {

constexpr int k_buildings = 9;
constexpr int k_soldiers = 11;

// The player at the origin facing +z with the gun mount as its second child: the muzzle
// "gunEnd" 1.3 up and 0.75 ahead, the gun's sound beside it, and an inactive target marker.
class GunTest : public testing::PlayerWorld {
protected:
    GunTest() {
        world.create_detached("body", player);
        SceneObject& mount = world.create_detached("gun_mount", player);
        mount.set_local_position({0.25f, 1.3f, 0.3f});
        SceneObject& muzzle_end = world.create_detached("gunEnd", &mount);
        muzzle_end.set_local_position({0, 0, 0.45f});
        marker = &world.create_object("target_marker");
        marker->set_active(false);
        AudioSource& sound = mount.add_component<AudioSource>();
        sound.set_play_on_awake(false);
        sound.set_clip("gunshot");
        gun = &mount.add_component<GunShoot>();
        gun->gunEnd = muzzle_end;
        gun->target_canvas_ui = marker;
        gun->beatable_mask = LayerMask::of({k_soldiers, k_buildings});
        muzzle = muzzle_end.position();
        run_frames(3);
    }

    // A thin upright box `ahead` metres in front of the muzzle (its near face) and `aside`
    // metres along world x.
    SceneObject& box_at(const std::string& name, float ahead, float aside, int layer,
                        const char* tag) {
        SceneObject& o = world.create_detached(name, nullptr);
        o.set_tag(tag);
        o.set_layer(layer);
        o.set_position(muzzle + Vec3(aside, 0, ahead + 0.1f));
        o.add_component<BoxCollider>().size = {0.2f, 3.0f, 0.2f};
        world.adopt(o);
        return o;
    }
    man1_behaviour& soldier_at(float ahead, float aside) {
        SceneObject& o = box_at("man1", ahead, aside, k_soldiers, "Enemy");
        man1_behaviour& s = o.add_component<man1_behaviour>();
        s.enemy_health = 30;
        return s;
    }
    void press() {
        act([this] { gun->Shoot(); });
    }
    int shots() const {
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [](const LogLine& l) { return l.text == "shoot"; }));
    }
    std::vector<DebugLine> rays() const {
        const auto lines = world.debug_draw().lines();
        return {lines.begin(), lines.end()};
    }

    GunShoot* gun = nullptr;
    SceneObject* marker = nullptr;
    Vec3 muzzle{0.0f};
};

TEST_F(GunTest, OneShotEveryQuarterSecondAtMost) {
    struct Case {
        int frames_apart; // at 60 frames a second
        int fired;
    };
    for (const Case c : {Case{0, 1}, Case{12, 1}, Case{18, 2}}) {
        SCOPED_TRACE(c.frames_apart);
        const int before = shots();
        if (c.frames_apart == 0) {
            act([this] {
                gun->Shoot();
                gun->Shoot();
            });
        } else {
            press();
            run_frames(c.frames_apart - 1);
            press();
        }
        EXPECT_EQ(shots() - before, c.fired);
        run_seconds(1);
    }
}

TEST_F(GunTest, AShotSoundsMovesThePlayerToItsGunAttackAndShowsTheMarker) {
    press();
    const float pressed_at = world.time();
    EXPECT_FLOAT_EQ(gun->nextFire, pressed_at + 0.25f);
    EXPECT_TRUE(gun->gunAudio->is_playing());
    EXPECT_TRUE(marker->active_self());
    run_frames(3);
    EXPECT_EQ(clip(), "Shooting");
}

struct RayCase {
    const char* name;
    float ahead, aside; // the soldier's near face from the muzzle, and its offset along x
    bool blocker;       // a wall on the mask 5 m ahead, on the first ray's line
    bool struck;
};

void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

class GunRays : public GunTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(GunRays, TheTwoRaysStrikeWhatTheyReachFirst) {
    const RayCase& c = GetParam();
    man1_behaviour& soldier = soldier_at(c.ahead, c.aside);
    if (c.blocker) box_at("wall", 5, 0, k_buildings, "Untagged");
    run_frames(2);
    press();
    step(); // the rays go 0.01 s after the press
    EXPECT_EQ(soldier.enemy_health, c.struck ? -1.0f : 30.0f);
    EXPECT_EQ(logged("Did Hit "), c.struck);
    const std::vector<DebugLine> lines = rays();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().color == debug_color::k_red, c.struck);
    for (const DebugLine& l : lines) EXPECT_EQ(l.origin, muzzle);
}

// The second ray leans 0.5 towards world -x over its 15 m: a third of a metre 10 m out.
INSTANTIATE_TEST_SUITE_P(
    Gun, GunRays,
    ::testing::Values(RayCase{"ahead_14_9", 14.9f, 0, false, true},
                      RayCase{"ahead_15_1", 15.1f, 0, false, false},
                      RayCase{"off_minus_x", 10, -1.0f / 3.0f, false, true},
                      RayCase{"off_plus_x", 10, 1.0f / 3.0f, false, false},
                      RayCase{"behind_a_wall", 10, 0, true, false},
                      RayCase{"behind_a_wall_off_minus_x", 10, -1.0f / 3.0f, true, true}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST_F(GunTest, RayColoursTellWhatEachRayDid) {
    soldier_at(10, -1.0f / 3.0f);
    run_frames(2);
    press();
    step();
    const std::vector<DebugLine> lines = rays();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, debug_color::k_blue); // the first ray missed: its full 15 m
    EXPECT_NEAR(lines[0].direction.z, 15.0f, 1e-4f);
    EXPECT_EQ(lines[1].color, debug_color::k_red); // the second, to where it struck
    EXPECT_NEAR(lines[1].direction.z, 10.0f, 1e-3f);
    EXPECT_NEAR(lines[1].direction.x, -1.0f / 3.0f, 1e-3f);

    world.destroy(*world.find("man1"));
    run_seconds(1);
    press();
    step();
    const std::vector<DebugLine> missed = rays();
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].color, debug_color::k_blue);
    EXPECT_EQ(missed[1].color, debug_color::k_yellow);
    EXPECT_NEAR(missed[1].direction.x, -0.5f, 1e-4f);
    EXPECT_NEAR(missed[1].direction.z, 15.0f, 1e-4f);
}

TEST_F(GunTest, AnEnemyThatIsNoSoldierTakesNothingAndNothingComplains) {
    box_at("guard", 8, 0, k_soldiers, "Enemy");
    run_frames(2);
    press();
    step();
    EXPECT_TRUE(logged("Did Hit "));
    for (const LogLine& l : log) EXPECT_NE(l.level, LogLevel::error) << l.text;
}

TEST_F(GunTest, EachShotHidesTheMarkerTwentySecondsLaterIfItIsStillShown) {
    press();
    const double first = world.time_seconds();
    while (world.time_seconds() < first + 15) step();
    press();
    while (world.time_seconds() < first + 19.9) step();
    EXPECT_TRUE(marker->active_self());
    while (world.time_seconds() < first + 20.1) step();
    EXPECT_FALSE(marker->active_self()); // the first shot's timer
    while (world.time_seconds() < first + 25) step();
    press();
    EXPECT_TRUE(marker->active_self());
    while (world.time_seconds() < first + 35.1) step();
    EXPECT_FALSE(marker->active_self()); // the second shot's timer, not the third's
}

// At time 0 the comparison with nextFire 0 refuses the very first frame's press.
class GunAtStart : public testing::TestWorld {};

TEST_F(GunAtStart, APressAtTimeZeroIsRefused) {
    register_platform_types();
    install_services(world);
    SceneObject& o = world.create_object("gun_mount");
    GunShoot& gun = o.add_component<GunShoot>();
    ASSERT_EQ(world.time(), 0.0f);
    gun.Shoot();
    EXPECT_FALSE(logged("shoot"));
    EXPECT_EQ(gun.nextFire, 0.0f);
    step();
    gun.Shoot();
    EXPECT_TRUE(logged("shoot"));
}

} // namespace
} // namespace toni
