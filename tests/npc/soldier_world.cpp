/*
 * Builds the scene that soldier tests play in and drives it for them. The constructor lays out
 * ground, patrol route, level manager and labels, then builds the navigation mesh; a test next
 * makes its player and soldiers, lets the start sequences finish and moves the player into a
 * soldier's reach. These steps share the pointers kept by the constructor and make_player, so
 * enter_reach and the player getters need make_player to have run. Game state is static and
 * outlives the world, so it is reset at both ends of a fixture's life.
 */
#include "tests/npc/soldier_world.h"

#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/animation/animator.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphic.h"

#include <cmath>

namespace toni::testing {

namespace {
constexpr int k_player_layer = 10;
constexpr int k_buildings_layer = 9;
constexpr int k_soldiers_layer = 11;
} // namespace

SoldierWorld::SoldierWorld() {
    // The reset has to come before the two assignments below, which set the state a test starts
    // from.
    reset_game_state();
    GameManager::Player_Health = 100;
    GameManager::GAME_STARTED = true;

    ground({60, 1, 60});
    auto& route = world.create_object("AI_patrol");
    for (int i = 0; i < man1_behaviour::k_route_length; ++i) {
        // Point i stands i/41 of a turn round a circle of radius 20: point 0 at (0, 0, 20), point
        // 10, at about 88 degrees, near (20, 0, 0.8).
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 41.0f;
        world.create_detached("p" + std::to_string(i), &route)
            .set_position({20.0f * std::sin(a), 0, 20.0f * std::cos(a)});
    }
    auto& main = world.create_object("Main");
    auto& gate = world.create_detached("gate", &main);
    manager = &gate.add_component<DeathOnlyManager>();

    auto& top = world.create_object("top_panel");
    world.create_detached("txt_money", &top).add_component<Text>().set_text("0");
    heart = &world.create_detached("txt_heart", &top);
    heart->add_component<Text>().set_text("100");

    // Gathered after the ground exists and before a test adds characters, so none of those are in
    // this geometry.
    NavGeometry geometry;
    gather_static_colliders(world, geometry);
    EXPECT_TRUE(world.system<NavigationSystem>()->build(geometry));
}

SoldierWorld::~SoldierWorld() {
    reset_game_state();
}

SceneObject& SoldierWorld::make_player(const Vec3& feet) {
    auto& o = world.create_detached("Toni", nullptr);
    o.set_tag("Player");
    o.set_layer(k_player_layer);
    o.set_position(feet);
    auto& capsule = o.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = {0, 0.9f, 0};
    auto& body = o.add_component<Rigidbody>();
    body.freeze_rotation = true;
    body.mass = 70;
    o.add_component<Animator>().controller_name = "player";
    sequencer = &o.add_component<toni_animation>();
    world.adopt(o);
    player = &o;
    // Null once a test has removed the manager; otherwise it must learn of the player here, as the
    // player is made after it.
    if (manager) {
        manager->Player = player;
        manager->Player_anim = o.get_component<Animator>();
    }
    return o;
}

man1_behaviour& SoldierWorld::make_soldier(const std::string& name, const Vec3& feet,
                                           bool with_sight) {
    auto& o = character(name, feet, "soldier");
    o.set_tag("Enemy");
    o.set_layer(k_soldiers_layer);
    o.add_component<NavMeshAgent>();
    auto& soldier = o.add_component<man1_behaviour>();
    soldier.enemy_health = 30;
    if (with_sight)
        o.add_component<EnemyVisibility>().player_mask =
            LayerMask::of({k_player_layer, k_buildings_layer});
    auto& reach = o.add_component<SphereCollider>();
    reach.is_trigger = true;
    reach.radius = 1.2f;
    reach.center = {0, 0.9f, 0};
    // enter_reach looks this probe up on the soldier's own object and uses it unchecked.
    o.add_component<EntryProbe>();
    return soldier;
}

void SoldierWorld::seed_for_draws(std::initializer_list<int> draws) {
    // Tries seeds 1, 2, 3 and so on until one yields the wanted draws; n draws fit about one seed
    // in 2^n. Each wanted draw must be 0 or 1, since the loop ends only on a match.
    for (uint64_t seed = 1;; ++seed) {
        seed_random(seed);
        bool fits = true;
        for (int d : draws) fits = fits && random_range(0, 2) == d;
        if (!fits) continue;
        // The trial used up the draws, so the same seed is set again to put them back in front.
        seed_random(seed);
        return;
    }
}

void SoldierWorld::start_soldiers(const std::vector<man1_behaviour*>& soldiers) {
    for (int frame = 0; frame < 20; ++frame) {
        // Checked before stepping, so soldiers that have already started cost no frame.
        bool all = true;
        for (auto* s : soldiers) all = all && s->onstart_completed;
        if (all) return;
        step();
    }
    ADD_FAILURE() << "the soldiers' start sequences did not end";
}

void SoldierWorld::enter_reach(man1_behaviour& soldier, const Vec3& feet) {
    auto* probe = soldier.object().get_component<EntryProbe>();
    // Entries are compared with the count before the move, so an earlier entry does not pass for
    // this one.
    const int before = probe->entries;
    player->set_position(feet);
    for (int frame = 0; frame < 10 && probe->entries == before; ++frame) step();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_GT(probe->entries, before) << "the player did not enter the reach";
}

const std::string& SoldierWorld::heart_text() const {
    return heart->get_component<Text>()->text();
}

const std::string& SoldierWorld::player_clip() const {
    return player->get_component<Animator>()->current_clip_name();
}

bool SoldierWorld::player_param(const char* name) const {
    return player->get_component<Animator>()->get_bool(name);
}

Vec3 SoldierWorld::waypoint(int i) const {
    return world.find("AI_patrol")->child(i)->position();
}

} // namespace toni::testing
