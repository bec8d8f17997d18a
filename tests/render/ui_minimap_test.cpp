#include "platform/core/appearance.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/render/minimap.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <vector>

namespace toni::testing {
namespace {

// North (+z) is up the screen, east (+x) to the right, the map centred on the player.
TEST(UiMinimap, ProjectsTheGroundAroundTheCentre) {
    MinimapProjection p;
    p.screen_centre = {1000, 200};
    p.half_side = 90;
    p.world_centre = {10, 20};
    p.pixels_per_metre = 1.5f;
    struct Case {
        Vec3 world;
        Vec2 screen;
        bool on_map;
        Vec2 clamped;
    };
    const std::vector<Case> cases = {
        {{10, 5, 20}, {1000, 200}, true, {1000, 200}},    // height does not matter
        {{20, 0, 20}, {1015, 200}, true, {1015, 200}},    // east
        {{10, 0, 30}, {1000, 185}, true, {1000, 185}},    // north
        {{0, 0, 10}, {985, 215}, true, {985, 215}},       // south-west
        {{70, 0, 20}, {1090, 200}, true, {1090, 200}},    // on the edge
        {{110, 0, 20}, {1150, 200}, false, {1090, 200}},  // far east: onto the edge
        {{-190, 0, 220}, {700, -100}, false, {910, 110}}, // far north-west: along the diagonal
        {{10, 0, 120}, {1000, 50}, false, {1000, 110}},   // ahead, beyond the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.world.x << ", " << c.world.z);
        const Vec2 s = p.to_screen(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        EXPECT_EQ(p.contains(s), c.on_map);
        const Vec2 k = p.clamp_to_edge(s);
        EXPECT_NEAR(k.x, c.clamped.x, 1e-3f);
        EXPECT_NEAR(k.y, c.clamped.y, 1e-3f);
    }
}

class UiMinimapScene : public TestWorld {
protected:
    // `marker`: the appearance's minimap marker, none when null.
    SceneObject& object(const char* name, Vec3 at, const char* marker = nullptr, int layer = 0) {
        SceneObject& o = world.create_object(name);
        o.set_position(at);
        if (marker) o.add_component<Appearance>().marker = marker;
        o.set_layer(layer);
        return o;
    }
    const int items = LayerTable::shared().index_of("items");
    const int buildings = LayerTable::shared().index_of("buildings");
};

TEST_F(UiMinimapScene, FindsThePlayerBasesItemsSoldiersAndBuildings) {
    Minimap map;
    EXPECT_FALSE(map.gather(world)) << "no player, no map";

    SceneObject& player = object("Toni", {5, 0, 5}, "player");
    player.set_rotation(euler(0, 90, 0)); // facing +x
    object("gate", {0, 0, 30}, "base");
    object("man1", {-8, 0, 2}, "soldier");
    object("tagged", {-9, 0, 3}).set_tag("Enemy"); // a tag marks nothing
    // A mission item: its collider on the items layer sits on a child of the renamed root.
    SceneObject& bag = object("Stolen coke bag", {12, 0, -3});
    SceneObject& bag_body = world.create_object("body");
    bag_body.set_parent(&bag, false);
    bag_body.set_layer(items);
    bag_body.add_component<BoxCollider>();
    SceneObject& taken = object("taken", {40, 0, 40}, nullptr, items);
    taken.add_component<BoxCollider>();
    taken.set_active(false);
    SceneObject& wall = object("wall", {20, 0, 0}, nullptr, buildings);
    wall.set_rotation(euler(0, 90, 0));
    wall.add_component<BoxCollider>().size = {4, 3, 2}; // 4 m along its right, 2 m ahead
    object("prop", {1, 0, 1}, nullptr, buildings);      // no collider: not a building

    ASSERT_TRUE(map.gather(world));
    EXPECT_NEAR(map.player().x, 5, 1e-4f);
    EXPECT_NEAR(map.player().y, 5, 1e-4f);
    EXPECT_NEAR(map.facing().x, 1, 1e-4f);
    EXPECT_NEAR(map.facing().y, 0, 1e-4f);
    ASSERT_EQ(map.bases().size(), 1u);
    EXPECT_EQ(map.bases()[0], Vec2(0, 30));
    ASSERT_EQ(map.soldiers().size(), 1u);
    ASSERT_EQ(map.items().size(), 1u) << "the inactive item is not wanted any more";
    EXPECT_NEAR(map.items()[0].x, 12, 1e-4f);
    EXPECT_NEAR(map.items()[0].y, -3, 1e-4f);
    ASSERT_EQ(map.buildings().size(), 1u);
    // Turned a quarter: 2 m along x, 4 m along z.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vec2& c : map.buildings()[0]) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    EXPECT_NEAR(lo.x, 19, 1e-4f);
    EXPECT_NEAR(hi.x, 21, 1e-4f);
    EXPECT_NEAR(lo.y, -2, 1e-4f);
    EXPECT_NEAR(hi.y, 2, 1e-4f);

    // The map follows the player, in the top-right corner of the screen.
    const MinimapProjection p = map.projection({1280, 720});
    EXPECT_GT(p.screen_centre.x - p.half_side, 1280 * 0.75f);
    EXPECT_LT(p.screen_centre.x + p.half_side, 1280);
    EXPECT_LT(p.screen_centre.y + p.half_side, 720 * 0.5f);
    const Vec2 at = p.to_screen(player.position());
    EXPECT_NEAR(at.x, p.screen_centre.x, 1e-3f);
    EXPECT_NEAR(at.y, p.screen_centre.y, 1e-3f);
}

// While the player drives, the drawn camera rides on the car: the map follows the car, not the
// player's parked body far away; on foot it follows him again. In Arabic it sits top left.
TEST_F(UiMinimapScene, TheMapFollowsWhatTheDrawnCameraRidesOn) {
    SceneObject& player = object("Toni", {500, 0, 500}, "player");
    SceneObject& player_camera = world.create_object("player_camera");
    player_camera.set_parent(&player, false);
    player_camera.add_component<Camera>();
    SceneObject& car = object("car_parked_1", {10, 0, 20});
    car.set_rotation(euler(0, 90, 0));
    SceneObject& car_camera = world.create_object("car_camera");
    car_camera.set_parent(&car, false);
    car_camera.add_component<Camera>();
    Minimap map;
    ASSERT_TRUE(map.gather(world)); // the car's camera was enabled last: it is drawn
    EXPECT_EQ(map.player(), Vec2(10, 20));
    EXPECT_NEAR(map.facing().x, 1, 1e-4f);
    car_camera.set_active(false);
    player_camera.set_active(false);
    player_camera.set_active(true);
    ASSERT_TRUE(map.gather(world));
    EXPECT_EQ(map.player(), Vec2(500, 500));

    Vec2 left_top, left_bottom, right_top, right_bottom;
    Minimap::screen_box({1280, 720}, true, left_top, left_bottom);
    Minimap::screen_box({1280, 720}, false, right_top, right_bottom);
    EXPECT_LT(left_bottom.x, 1280 * 0.25f);
    EXPECT_GT(right_top.x, 1280 * 0.75f);
    EXPECT_EQ(left_top.y, right_top.y);
    EXPECT_NEAR(map.projection({1280, 720}, true).screen_centre.x, (left_top.x + left_bottom.x) / 2,
                1e-3f);
}

} // namespace
} // namespace toni::testing
