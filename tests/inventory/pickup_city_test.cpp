/*
 * Loads the real mission scenes and checks that they are fit for the player's pickups. One
 * parameterised test covers the panel and the skies in both scenes, another the way pickups are
 * built and placed in the city, and the last moves the player from coin to coin. Objects are found
 * by tag through pickups(), which reads the world anew on each call; its raw pointers hold only
 * while the pickups still exist.
 */
#include "game/inventory/pickup_types.h"
#include "game/inventory/playerinventory.h"
#include "game/missions/LevelManager.h"
#include "game/missions/SceneAManager.h"
#include "game/register_game_types.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"
#include "platform/ui/graphic.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <map>

namespace toni {
namespace {

bool is_pickup_tag(const std::string& tag) {
    return tag == "coin" || tag == "jar" || tag == "lamp" || tag == "skull";
}
// The kind a type's name belongs to.
std::string kind_of(std::string_view name) {
    // Anything that is neither a coin nor a jar counts as a lamp, so the answer only means
    // something for names in the type table.
    if (name.starts_with("Coin_")) return "coin";
    if (name.starts_with("jar_")) return "jar";
    return "lamp";
}

// The two mission scenes as the game loads them, with the player's pickups.
class PickupSceneTest : public testing::TestWorld {
protected:
    PickupSceneTest() {
        install_services(world);
        register_game_types();
    }
    void load(const char* index) {
        world.load_scene_now(index);
        step();
    }
    const LevelManager& manager() const {
        return *world.find("Main")->child(0)->get_component<LevelManager>();
    }
    playerinventory& inv() const { return *world.find("Toni")->get_component<playerinventory>(); }
    std::vector<SceneObject*> pickups() const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world.all_objects())
            if (!o->is_template() && is_pickup_tag(o->tag())) out.push_back(o);
        return out;
    }
};

class PlayerPickupSceneTest : public PickupSceneTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerPickupSceneTest, HasThePickupPanelAndTheSkies) {
    const std::string index = GetParam();
    load(index.c_str());
    const playerinventory& p = inv();
    EXPECT_EQ(p.txt_Log, manager().txt_Log);
    ASSERT_TRUE(p.inventory_panel);
    EXPECT_FALSE(p.inventory_panel->active_self());
    ASSERT_EQ(p.inventory_panel->child_count(), playerinventory::k_slots);
    for (int i = 0; i < playerinventory::k_slots; ++i) {
        SceneObject& slot = *p.inventory_panel->child(i);
        EXPECT_FALSE(slot.active_self()) << i;
        ASSERT_NE(slot.get_component<Image>(), nullptr) << i;
    }
    // The day sky in place, the night sky the skull puts there.
    SceneObject* skies = world.find("/Sky");
    ASSERT_NE(skies, nullptr);
    ASSERT_TRUE(p.SkyNight);
    EXPECT_EQ(p.SkyNight->parent(), skies);
    EXPECT_FALSE(p.SkyNight->active_self());
    int active = 0;
    // Together with the inactive SkyNight, a count of one means that one of the other skies is the
    // visible one.
    for (SceneObject* sky : skies->children()) active += sky->active_self() ? 1 : 0;
    EXPECT_EQ(active, 1);
    // Pickups are placed in the city only.
    EXPECT_EQ(pickups().empty(), index == "14");
}

INSTANTIATE_TEST_SUITE_P(MissionScenes, PlayerPickupSceneTest, ::testing::Values("1", "14"),
                         [](const auto& info) {
                             return std::string(info.param) == "1" ? "City" : "Mission2";
                         });

TEST_F(PickupSceneTest, CityPickupsAreBodylessTriggersOnLayerTwoAwayFromTheBaseAndSpawnPoints) {
    load("1");
    const LevelManager& m = manager();
    std::vector<Vec3> keep_clear{world.find("gate")->position(), m.Respawn_point->position()};
    for (auto& p : m.inventory_points_trans) keep_clear.push_back(p->position());
    for (auto& p : m.patrol_points_trans) keep_clear.push_back(p->position());
    // The cast relies on the city scene's manager being a SceneAManager, so this test cannot
    // simply be pointed at another scene.
    for (auto& p : static_cast<const SceneAManager&>(m).patrol_Civillians_trans)
        keep_clear.push_back(p->position());

    std::map<std::string, int> kinds;
    for (SceneObject* o : pickups()) {
        SCOPED_TRACE(o->name());
        ++kinds[o->tag()];
        EXPECT_EQ(o->layer(), k_ignore_raycast_layer);
        auto* sphere = o->get_component<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_TRUE(sphere->is_trigger);
        EXPECT_FLOAT_EQ(sphere->radius, 0.5f);
        // The whole chain up to the root must be free of a Rigidbody, so the parents are checked
        // as well as the pickup.
        for (SceneObject* up = o; up; up = up->parent())
            EXPECT_EQ(up->get_component<Rigidbody>(), nullptr);
        if (o->tag() != "skull") {
            EXPECT_NE(inv().index_of_inventory_type(o->name()), playerinventory::k_no_type);
            EXPECT_EQ(kind_of(o->name()), o->tag());
        }
        // Distance is taken on the ground plane, ignoring height: a pickup 3 m off in x and 4 m in
        // z is exactly 5 m away and passes.
        for (const Vec3& p : keep_clear)
            EXPECT_GE(glm::distance(Vec2(o->position().x, o->position().z), Vec2(p.x, p.z)), 5.0f)
                << p.x << ", " << p.z;
    }
    // The map's operator[] gives 0 for a tag that was never counted, so a missing kind fails as 0
    // >= 1.
    for (const char* kind : {"coin", "jar", "lamp", "skull"}) EXPECT_GE(kinds[kind], 1) << kind;
}

TEST_F(PickupSceneTest, WalkingOverACityRowTakesItsPickupsInOrder) {
    load("1");
    std::vector<SceneObject*> coins;
    for (SceneObject* o : pickups())
        if (o->tag() == "coin") coins.push_back(o);
    ASSERT_GE(coins.size(), 2u);
    SceneObject& toni = *world.find("Toni");
    std::vector<std::string> names;
    for (SceneObject* coin : coins) {
        // The name is copied before the player moves, because the coin is destroyed once touched
        // and its pointer must not be used again.
        names.push_back(coin->name());
        toni.set_position({coin->position().x, 0, coin->position().z});
        run_frames(3);
    }
    EXPECT_EQ(inv().my_invevtory_bag_by_name, names);
    // Names beyond the number of slots have no picture to compare. The looked-up type serves as an
    // index, which relies on the coin names being in the type table.
    for (size_t i = 0; i < std::min<size_t>(names.size(), playerinventory::k_slots); ++i) {
        const int type = inv().index_of_inventory_type(names[i]);
        EXPECT_EQ(
            inv().inventory_panel->child(static_cast<int>(i))->get_component<Image>()->sprite(),
            inv().inventory_Sprites[static_cast<size_t>(type)]);
    }
    // The pickups are listed afresh, since the earlier coin pointers no longer refer to living
    // objects.
    for (SceneObject* o : pickups()) EXPECT_NE(o->tag(), "coin") << o->name() << " left behind";
}

} // namespace
} // namespace toni
