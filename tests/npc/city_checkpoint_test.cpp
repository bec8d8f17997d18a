/*
 * Loads the city scene and checks its police checkpoint, first as placed and then in play. The
 * first test inspects the trigger volume, the two policemen and the barrier behind it; the second
 * puts the player into the volume and reads the retort from the label that the border shares with
 * the level manager. Both reach the components through the fixture's lookups, which work only once
 * the scene is started.
 */
#include "game/missions/LevelManager.h"
#include "game/npc/police_border.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphic.h"
#include "tests/npc/scene_world.h"

#include <algorithm>
#include <string>

namespace toni {
namespace {

// The police checkpoint as the city scene places it.
class CityCheckpointTest : public testing::SceneWorld {
protected:
    // Looks the volume up afresh on each call and dereferences it unchecked, so the scene must be
    // loaded and the object present.
    police_border& border() const {
        return *world.find("checkpoint_volume")->get_component<police_border>();
    }
    LevelManager& manager() const {
        return *world.find("Main")->child(0)->get_component<LevelManager>();
    }
};

TEST_F(CityCheckpointTest, ATriggerAcrossAClosedRoadWithTwoPolicemenAndTheScenesLogLabel) {
    start_scene("1");
    SceneObject* volume = world.find("checkpoint_volume");
    ASSERT_NE(volume, nullptr);
    const police_border& b = border();
    EXPECT_EQ(volume->layer(), k_ignore_raycast_layer);
    auto* box = volume->get_component<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->is_trigger);
    EXPECT_EQ(box->attached_rigidbody(), nullptr);
    EXPECT_FLOAT_EQ(b.dur_talking, 10.0f);
    // The border and the manager must hold the same label: the next test reads the border's retort
    // through the manager.
    EXPECT_EQ(b.txt_Log, manager().txt_Log);

    ASSERT_TRUE(b.Soldier1 && b.Soldier2);
    // Were both references the same object, the loop below would check one policeman twice.
    EXPECT_NE(b.Soldier1, b.Soldier2);
    for (const SceneObject* police : {b.Soldier1.get(), b.Soldier2.get()}) {
        SCOPED_TRACE(police->name());
        EXPECT_EQ(police->layer(), LayerTable::shared().index_of("civilians"));
        auto* capsule = police->get_component<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_FALSE(capsule->is_trigger);
        EXPECT_EQ(police->get_component<Rigidbody>(), nullptr);
        EXPECT_EQ(police->get_component<Animator>()->controller_name, "policeman");
    }
    EXPECT_EQ(b.anim1.get(), b.Soldier1->get_component<Animator>());

    // Along the road, just past the volume, a barrier closes it.
    const Vec3 at = volume->position();
    // The ray starts 10 units along +x from the volume and runs back through it. The mask admits
    // only the buildings layer, so neither the volume nor a policeman can be the first hit.
    const auto hit = physics::raycast(world, at + Vec3(10, 0.5f, 0), Vec3(-1, 0, 0), 20.0f,
                                      LayerMask::of({LayerTable::shared().index_of("buildings")}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->object().name(), "barrier");
    // The barrier must be met less than one box width beyond the volume's position. With a width
    // of 4, that is under 14 units from the ray's start.
    EXPECT_LT(hit->distance, 10.0f + box->size.x);
    EXPECT_FALSE(logged_error());
}

TEST_F(CityCheckpointTest, ToniWalkingInGetsAnEnglishRetortOnTheLogLabelWithNoLanguageStored) {
    start_scene("1");
    run_seconds(8.2);
    SceneObject& toni = *world.find("Toni");
    // The player is set down 1 unit from the volume's centre instead of being walked there; the
    // frames that follow let the entry be noticed.
    toni.set_position(world.find("checkpoint_volume")->position() + Vec3(1, 0, 0));
    run_frames(3);
    EXPECT_TRUE(border().still_playing_anim);
    SceneObject& label = *manager().txt_Log;
    EXPECT_TRUE(label.active_self());
    const auto& en = police_border::k_retorts_en;
    // Any entry of the English list will do, so the test does not depend on which retort is
    // picked.
    EXPECT_NE(std::find(en.begin(), en.end(), label.get_component<Text>()->text()), en.end())
        << label.get_component<Text>()->text();
    EXPECT_TRUE(border().Soldier1->get_component<Animator>()->get_bool("talk"));
    EXPECT_FALSE(logged_error());
}

} // namespace
} // namespace toni
