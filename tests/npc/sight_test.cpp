/*
 * Checks which ray of a soldier's look finds the player, by building a small scene, running frames
 * and reading back the rays left in the debug drawing. A look casts up to 23 rays: one straight
 * ahead, six beside it and sixteen in a ring round the soldier. A table runs one frame per case,
 * and the single tests cover colours, directions, the end of looking and the editor's drawing.
 * Objects have to be placed before the step that looks, and the rays read before the next step
 * clears them.
 */
#include "game/npc/EnemyVisibility.h"
#include "game/npc/man1_behaviour.h"
#include "platform/core/debug_draw.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "tests/npc/npc_world.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace toni {
namespace {

// Layer numbers: the mask set in soldier_at names the first two, so the rays pass through a wall
// on k_soldiers.
constexpr int k_buildings = 9;
constexpr int k_player = 10;
constexpr int k_soldiers = 11;

struct Wall {
    Vec3 centre;
    Vec3 size;
    int layer;
};

struct SightCase {
    const char* name;
    Vec3 soldier;             // feet
    float yaw;                // degrees, 0 faces +z, 90 faces +x
    Vec3 player;              // feet of a slim player (radius 0.2, 1.8 tall)
    int seen_by;              // the ray that sees the player, from 1; 0: unseen
    std::optional<Wall> wall; // a view blocker, on or off the mask by its layer
    bool empty_mask = false;
};

SightCase sight(const char* name, Vec3 soldier, float yaw, Vec3 player, int seen_by,
                std::optional<Wall> wall = std::nullopt, bool empty_mask = false) {
    return {name, soldier, yaw, player, seen_by, wall, empty_mask};
}

// GoogleTest prints a failing parameter through this operator, so a failure shows the case name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SightCase& c) {
    return os << c.name;
}

// A soldier (its sight and soldier behaviour, nothing else) and the player, both static.
class SightWorld : public testing::NpcWorld {
protected:
    // Also sets the soldier member, which is null until this has run, and returns the sight so
    // that a test can change the mask before the first step. The components are added while the
    // object is detached, so it joins the world complete.
    EnemyVisibility& soldier_at(const Vec3& feet, float yaw) {
        auto& o = world.create_detached("man1", nullptr);
        o.set_position(feet);
        o.set_rotation(euler(0, yaw, 0));
        soldier = &o.add_component<man1_behaviour>();
        auto& sight = o.add_component<EnemyVisibility>();
        sight.player_mask = LayerMask::of({k_player, k_buildings});
        world.adopt(o);
        return sight;
    }
    void player_at(const Vec3& feet) {
        auto& o = world.create_detached("Toni", nullptr);
        o.set_tag("Player");
        o.set_layer(k_player);
        o.set_position(feet);
        auto& capsule = o.add_component<CapsuleCollider>();
        capsule.radius = 0.2f;
        capsule.height = 1.8f;
        // Half the height above the feet, so the capsule spans 0 to 1.8. The eye height of 0.5
        // lies in its straight part (0.2 to 1.6), where a ray meets the full radius.
        capsule.center = {0, 0.9f, 0};
        world.adopt(o);
    }
    void wall(const Wall& w) {
        auto& o = world.create_detached("wall", nullptr);
        o.set_layer(w.layer);
        o.set_position(w.centre);
        o.add_component<BoxCollider>().size = w.size;
        world.adopt(o);
    }

    // Picks the cast rays out of the frame's debug lines in the order they were drawn, which is
    // what lets cast[i] stand for ray i + 1.
    std::vector<DebugLine> rays() const {
        std::vector<DebugLine> out;
        for (const DebugLine& l : world.debug_draw().lines())
            if (l.kind == DebugDrawKind::ray) out.push_back(l);
        return out;
    }
    std::vector<DebugLine> editor_lines() const {
        std::vector<DebugLine> out;
        for (const DebugLine& l : world.debug_draw().lines())
            if (l.kind == DebugDrawKind::editor_line) out.push_back(l);
        return out;
    }
    int chase_lines() const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const LogLine& l) {
            return l.text == "Start Chasing ||character is man1";
        }));
    }

    man1_behaviour* soldier = nullptr;
};

// SightWorld already brings the test base class, so just the parameter interface is added;
// TestWithParam would bring a second one.
class SightTable : public SightWorld, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SightTable, TheRaysInTheirOrderFindThePlayerOrNot) {
    const SightCase& c = GetParam();
    EnemyVisibility& sight = soldier_at(c.soldier, c.yaw);
    // The mask is changed before the step, as the look happens in it. With no layer left, the
    // player is not hit and all 23 rays are cast.
    if (c.empty_mask) sight.player_mask = LayerMask::none();
    player_at(c.player);
    if (c.wall) wall(*c.wall);
    step();

    const std::vector<DebugLine> cast = rays();
    const bool seen = c.seen_by > 0;
    // The rays stop at the sighting: as many were cast as the number of the one that saw.
    EXPECT_EQ(static_cast<int>(cast.size()), seen ? c.seen_by : 23);
    ASSERT_FALSE(cast.empty());
    // Red marks the ray that saw the player, and it has to be the last: a case with seen_by 4
    // expects four rays with the fourth red.
    EXPECT_EQ(cast.back().color == debug_color::k_red, seen);
    EXPECT_EQ(soldier->stop_patrol_start_chase, seen);
    EXPECT_EQ(chase_lines(), seen ? 1 : 0);
    // Every ray starts at the eye: the soldier's x and z at world height 0.5.
    for (const DebugLine& l : cast) {
        EXPECT_FLOAT_EQ(l.origin.x, c.soldier.x);
        // The soldier's own height plays no part: standing at y 3 it still looks from 0.5, which
        // passes under a player whose feet are at 3.
        EXPECT_FLOAT_EQ(l.origin.y, 0.5f);
        EXPECT_FLOAT_EQ(l.origin.z, c.soldier.z);
    }
}

// One unit along the ring direction (-0.1, 0, 1.5), just off world +z.
const Vec3 k_near_z = glm::normalize(Vec3(-0.1f, 0, 1.5f));

// The distances sit on either side of the rays' lengths. Ahead, a player at 16 has its surface at
// 15.8, beyond the forward ray's 15. Along -x in the ring, a player at 1.5 has its surface at 1.3,
// within 1.6, and one at 2 has it at 1.8, outside. In the fan, ray 4 points along (1.5, 0, 15) and
// at z 14 is at x 1.4, within 0.2 of a player at 1.5; ray 3 is at 0.93 there and misses.
INSTANTIATE_TEST_SUITE_P(
    Sight, SightTable,
    ::testing::Values(sight("ahead_10", {0, 0, 0}, 0, {0, 0, 10}, 1),
                      sight("ahead_16", {0, 0, 0}, 0, {0, 0, 16}, 0),
                      sight("empty_mask", {0, 0, 0}, 0, {0, 0, 10}, 0, std::nullopt, true),
                      // The ring turns with nothing: world -x at 1.5 is ray 8 whichever way the
                      // soldier faces, unless the fan points there first.
                      sight("ring_minus_x_facing_z", {0, 0, 0}, 0, {-1.5f, 0, 0}, 8),
                      sight("ring_minus_x_facing_x", {0, 0, 0}, 90, {-1.5f, 0, 0}, 8),
                      sight("ring_minus_x_facing_minus_z", {0, 0, 0}, 180, {-1.5f, 0, 0}, 8),
                      sight("ring_minus_x_under_the_fan", {0, 0, 0}, 270, {-1.5f, 0, 0}, 1),
                      sight("ring_minus_x_2_facing_z", {0, 0, 0}, 0, {-2, 0, 0}, 0),
                      sight("ring_minus_x_2_facing_x", {0, 0, 0}, 90, {-2, 0, 0}, 0),
                      sight("ring_minus_x_2_facing_minus_z", {0, 0, 0}, 180, {-2, 0, 0}, 0),
                      sight("ring_near_z_facing_minus_z", {0, 0, 0}, 180, k_near_z * 1.5f, 11),
                      sight("ring_near_z_facing_x", {0, 0, 0}, 90, k_near_z * 1.5f, 11),
                      sight("ring_near_z_2_facing_minus_z", {0, 0, 0}, 180, k_near_z * 2.0f, 0),
                      sight("ring_around_a_moved_soldier", {5, 0, 7}, 45, {5, 0, 5.5f}, 15),
                      // Only walls on the mask block.
                      sight("wall_on_the_mask", {0, 0, 0}, 0, {0, 0, 10}, 0,
                            Wall{{0, 1.5f, 5}, {6, 3, 0.2f}, k_buildings}),
                      sight("wall_off_the_mask", {0, 0, 0}, 0, {0, 0, 10}, 1,
                            Wall{{0, 1.5f, 5}, {6, 3, 0.2f}, k_soldiers}),
                      // The fan's offsets are along world x, so facing world x it has no width.
                      sight("fan_facing_z_reaches_aside", {0, 0, 0}, 0, {1.5f, 0, 14}, 4),
                      sight("fan_facing_x_does_not", {0, 0, 0}, 90, {14, 0, 1.5f}, 0),
                      // Raised ground (off the mask) does not raise the eye.
                      sight("raised_soldier_raised_player", {0, 3, 0}, 0, {0, 3, 5}, 0,
                            Wall{{0, 1.5f, 3}, {4, 3, 10}, 0}),
                      sight("raised_soldier_player_below", {0, 3, 0}, 0, {0, 0, 12}, 1,
                            Wall{{0, 1.5f, 3}, {4, 3, 10}, 0})),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

class SightTest : public SightWorld {};

TEST_F(SightTest, RaysAreColouredByWhatTheyMet) {
    soldier_at({0, 0, 0}, 0);
    player_at({0, 0, 16});
    step();
    std::vector<DebugLine> cast = rays();
    ASSERT_EQ(cast.size(), 23u);
    const Vec3 f(0, 0, 15);
    EXPECT_EQ(cast[0].direction, f);
    EXPECT_EQ(cast[0].color, debug_color::k_yellow);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(cast[i].color, debug_color::k_black) << i + 1;
    for (int i = 5; i <= 6; ++i) EXPECT_EQ(cast[i].color, debug_color::k_gray) << i + 1;
    for (int i = 7; i < 23; ++i) EXPECT_EQ(cast[i].color, debug_color::k_green) << i + 1;
    // The fan is F with 0.5, 1, 1.5 added to world x, then subtracted.
    const float offsets[] = {0.5f, 1, 1.5f, -0.5f, -1, -1.5f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cast[1 + i].direction, f + Vec3(offsets[i], 0, 0));
    // The ring is four runs of four rays, starting at indices 7, 11, 15 and 19. Two runs start on
    // -x and two on +x, which is why both directions turn up twice.
    EXPECT_EQ(cast[7].direction, Vec3(-1.6f, 0, 0));
    EXPECT_EQ(cast[19].direction, Vec3(-1.6f, 0, 0)); // cast twice
    EXPECT_EQ(cast[11].direction, Vec3(1.6f, 0, 0));
    EXPECT_EQ(cast[15].direction, Vec3(1.6f, 0, 0));
}

TEST_F(SightTest, BlockedRingRaysTurnBlueAndBlockedFanRaysKeepTheirColour) {
    soldier_at({0, 0, 0}, 0);
    player_at({0, 0, 10});
    // This wall hides the player at 10 from the fan; without it ray 1 would see the player and the
    // other rays would not be cast.
    wall({{0, 1.5f, 5}, {6, 3, 0.2f}, k_buildings});
    wall({{-1, 1.5f, 0}, {0.1f, 3, 0.4f}, k_buildings}); // meets only the two rays along -x
    step();
    std::vector<DebugLine> cast = rays();
    ASSERT_EQ(cast.size(), 23u);
    EXPECT_EQ(cast[0].color, debug_color::k_yellow);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(cast[i].color, debug_color::k_black) << i + 1;
    for (int i = 5; i <= 6; ++i) EXPECT_EQ(cast[i].color, debug_color::k_gray) << i + 1;
    for (int i = 7; i < 23; ++i) {
        const bool along_minus_x = i == 7 || i == 19;
        EXPECT_EQ(cast[i].color, along_minus_x ? debug_color::k_blue : debug_color::k_green)
            << i + 1;
    }
}

TEST_F(SightTest, TheSightingLineIsTheDirectionScaledByTheHitDistance) {
    soldier_at({0, 0, 0}, 0);
    player_at({0, 0, 10});
    step();
    const std::vector<DebugLine> cast = rays();
    ASSERT_EQ(cast.size(), 1u);
    EXPECT_EQ(cast[0].color, debug_color::k_red);
    // The slim player's surface is 9.8 ahead; the line is F (length 15) times that.
    EXPECT_NEAR(cast[0].direction.z, 15.0f * 9.8f, 1e-3f);
}

TEST_F(SightTest, OnceChasingTheSoldierNoLongerLooks) {
    soldier_at({0, 0, 0}, 0);
    player_at({0, 0, 10});
    step();
    ASSERT_TRUE(soldier->stop_patrol_start_chase);
    for (int i = 0; i < 30; ++i) {
        step();
        EXPECT_TRUE(rays().empty()) << "frame " << i; // last frame's rays are gone, no new ones
    }
    EXPECT_EQ(chase_lines(), 1);
}

TEST_F(SightTest, TheEditorDrawingShowsBothPartsOfThePatternAndChangesNothing) {
    EnemyVisibility& sight = soldier_at({2, 4, 3}, 90);
    step();
    // The drawing calls come after the step, so their lines are still there to read, and they add
    // to the list in call order: the front's seven at 0 to 6, the ring's sixteen from 7.
    sight.gizmos_front_visibilty();
    sight.gizmos_nearby_cycle();
    const std::vector<DebugLine> lines = editor_lines();
    ASSERT_EQ(lines.size(), 7u + 16u);
    for (const DebugLine& l : lines) EXPECT_EQ(l.origin, Vec3(2, 0.5f, 3));
    const std::vector<std::pair<Vec3, Color>> front = {
        {{15, 0, 0}, debug_color::k_blue},     {{15, 0, 1}, debug_color::k_yellow},
        {{15, 0, 1.5f}, debug_color::k_red},   {{15, 0, 2.5f}, debug_color::k_cyan},
        {{15, 0, -1}, debug_color::k_green},   {{15, 0, -1.5f}, debug_color::k_gray},
        {{15, 0, -2.5f}, debug_color::k_white}};
    // The front lines turn with the soldier, and a yaw of 90 can leave small rounding errors, so
    // they are compared by distance; the ring's directions are compared exactly.
    for (size_t i = 0; i < front.size(); ++i) {
        EXPECT_NEAR(glm::distance(lines[i].direction, front[i].first), 0.0f, 1e-4f) << i;
        EXPECT_EQ(lines[i].color, front[i].second) << i;
    }
    const Color ring[] = {debug_color::k_cyan, debug_color::k_red, debug_color::k_yellow,
                          debug_color::k_green};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lines[7 + i].color, ring[i / 4]) << i;
    EXPECT_EQ(lines[7].direction, Vec3(-1.6f, 0, 0));
    EXPECT_EQ(lines[7 + 15].direction, Vec3(-0.1f, 0, -1.5f));
    EXPECT_FALSE(soldier->stop_patrol_start_chase);
    step();
    EXPECT_TRUE(editor_lines().empty());
}

} // namespace
} // namespace toni
