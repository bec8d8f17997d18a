/*
 * Tests the guard scene at three depths: as loaded, in play inside the test process, and through a
 * headless run of the built program. The load test checks the objects and references that the
 * manager and guards rely on, before any frame is stepped. The play tests start the scene, wait
 * until the game has started, and then drive the attack button or hold the player beside a guard
 * until it dies and the mission is retried. The program test judges its run by exit status, log
 * and stored settings.
 */
#include "game/inventory/inventory_bag.h"
#include "game/missions/Scene14_2Manager.h"
#include "game/npc/Patrol.h"
#include "game/player/characterController.h"
#include "game/state/GameManager.h"
#include "platform/core/assets.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/input/virtual_joystick.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/settings_store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "tests/npc/scene_world.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;

// The guard scene, build index 2.
class GuardSceneTest : public testing::SceneWorld {
protected:
    // The tests that play the mission begin here; the load test calls load_scene_now itself so
    // that it sees the scene before guards are spawned.
    void start() { start_scene("2"); }
    // Relies on the manager sitting on the first child of "Main", which the load test checks.
    LevelManager& manager() const {
        return *world.find("Main")->child(0)->get_component<LevelManager>();
    }
    // The spawned guards.
    std::vector<Patrol*> guards() const {
        // Templates carry a Patrol too, so they are filtered out, as are guards already marked for
        // destruction. The pointers are not owned and must be fetched again once a mission has
        // been rebuilt.
        std::vector<Patrol*> out;
        for (SceneObject* o : world.all_objects())
            if (auto* p = o->get_component<Patrol>();
                p && !o->is_template() && !o->pending_destroy())
                out.push_back(p);
        return out;
    }
};

TEST_F(GuardSceneTest, LoadsAtBuildIndexTwoWithWhatTheGuardsAndTheManagerLookUp) {
    EXPECT_EQ(BuildTable::shared().file_for("2"), asset_path("scenes/guards.json"));
    ASSERT_NO_THROW(world.load_scene_now("2"));

    // Counting names, not just finding them, shows duplicates, which would make a lookup by name
    // ambiguous.
    std::map<std::string, int> names;
    for (SceneObject* o : world.all_objects())
        if (!o->is_template()) ++names[o->name()];
    for (const char* name :
         {"Aladdine", "top_panel", "Main", "gate", "AI_patrol_center", "AI_patrol_hood"}) {
        EXPECT_EQ(names[name], 1) << name;
        EXPECT_NE(world.find(name), nullptr) << name;
    }
    // Indexing the map with a name it lacks inserts a count of 0, so absent names compare equal to
    // 0.
    for (const char* absent : {"Toni", "AI_patrol", "Ai_Civillian"}) EXPECT_EQ(names[absent], 0);
    // Spawned guards take soldier names, so none may be in use before the mission is built.
    for (const std::string& n : GM::soldier_names_in_game) EXPECT_EQ(names[n], 0) << n;

    SceneObject& gate = *world.find("gate");
    EXPECT_EQ(world.find("Main")->child(0), &gate);
    EXPECT_EQ(gate.layer(), k_ignore_raycast_layer);
    ASSERT_NE(gate.get_component<BoxCollider>(), nullptr);
    EXPECT_TRUE(gate.get_component<BoxCollider>()->is_trigger);
    EXPECT_EQ(gate.get_component<Rigidbody>(), nullptr);
    const auto* m = gate.get_component<Scene14_2Manager>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Player.get(), world.find("Aladdine"));
    // The heart label must be the second child of the panel; the guards are later expected to hold
    // the label at that same place.
    EXPECT_EQ(world.find("top_panel")->child(1), m->txt_heart.get());
    EXPECT_EQ(m->txt_heart->get_component<Text>()->text(), "100");
    EXPECT_EQ(m->inventory_objs.size(), 6u);
    EXPECT_GE(m->inventory_points_trans.size(), 21u);
    EXPECT_GE(m->patrol_points_trans.size(), 41u);
    // An exact count, and an assertion, so that the loop over the templates cannot pass on an
    // empty list.
    ASSERT_EQ(m->soldiers.size(), 25u);

    // The guard templates: tag, layer, reach and behaviour as the soldiers' but a Patrol.
    for (const Ref<SceneObject>& t : m->soldiers) {
        SCOPED_TRACE(t->name());
        EXPECT_EQ(t->tag(), "Enemy");
        EXPECT_EQ(t->layer(), LayerTable::shared().index_of("soldiers"));
        const auto* p = t->get_component<Patrol>();
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->enemy_health, 30.0f);
        EXPECT_FALSE(p->stop_patrol_start_chase);
        // A template carries no route of its own.
        EXPECT_TRUE(p->points.empty());
        // This name has to match the player object in the scene, which a started guard must hold
        // as its target.
        EXPECT_EQ(p->Player_Name, "Aladdine");
        auto* reach = t->get_component<SphereCollider>();
        ASSERT_NE(reach, nullptr);
        EXPECT_TRUE(reach->is_trigger);
        // The death test keeps the player 1.0 from a guard, which only works while that is less
        // than this radius.
        EXPECT_FLOAT_EQ(reach->radius, 1.2f);
        EXPECT_EQ(t->get_component<Animator>()->controller_name, "guard");
        EXPECT_NE(t->get_component<NavMeshAgent>(), nullptr);
        EXPECT_NE(t->get_component<mThirdPersonCharacter>(), nullptr);
    }

    // The simple player: one root capsule tagged "Player", a dynamic body, its controller and
    // animator, its bag, its camera the manager's play camera.
    SceneObject& aladdine = *m->Player;
    EXPECT_EQ(aladdine.tag(), "Player");
    EXPECT_EQ(aladdine.layer(), LayerTable::shared().index_of("player"));
    // Counts colliders of every kind, so a second one of another shape on the root would fail
    // here.
    EXPECT_EQ(aladdine.get_components<Collider>().size(), 1u);
    ASSERT_NE(aladdine.get_component<CapsuleCollider>(), nullptr);
    ASSERT_NE(aladdine.get_component<Rigidbody>(), nullptr);
    EXPECT_FALSE(aladdine.get_component<Rigidbody>()->is_kinematic);
    EXPECT_NE(aladdine.get_component<characterController>(), nullptr);
    EXPECT_EQ(aladdine.get_component<Animator>()->controller_name, "simple_player");
    EXPECT_EQ(aladdine.child(0), m->MainCam.get());
    auto* bag = aladdine.get_component<inventory_bag>();
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->txt_Log, m->txt_Log);
    EXPECT_NE(m->Analog->get_component<VirtualJoystick>(), nullptr);

    // Both loops have their 13 waypoints, and every point a guard, an item or the player is put
    // at lies on the walkable mesh.
    const NavMesh* mesh = world.system<NavigationSystem>()->mesh();
    ASSERT_NE(mesh, nullptr);
    // Gathers all the points first so that a single loop can test them against the mesh.
    std::vector<const SceneObject*> placed = {m->Respawn_point.get()};
    for (const char* route : {"AI_patrol_center", "AI_patrol_hood"}) {
        SceneObject& r = *world.find(route);
        // Must stop the test when it fails, since the next loop reads that many children.
        ASSERT_GE(r.child_count(), Patrol::k_route_length) << route;
        for (int i = 0; i < Patrol::k_route_length; ++i) placed.push_back(r.child(i));
    }
    for (const auto* list : {&m->patrol_points_trans, &m->inventory_points_trans})
        for (const Ref<SceneObject>& p : *list) placed.push_back(p.get());
    for (const SceneObject* p : placed) {
        Vec3 on_mesh;
        ASSERT_TRUE(mesh->nearest_point(p->position(), on_mesh)) << p->name();
        // Only the horizontal distance counts, because the mesh surface may lie a little above the
        // real ground. A point 0.2 below the mesh passes; one 0.15 to the side of it fails.
        EXPECT_LT(glm::distance(Vec2(on_mesh.x, on_mesh.z), Vec2(p->position().x, p->position().z)),
                  0.1f)
            << p->name();
    }

    // Every button reaches its operation.
    for (SceneObject* o : world.all_objects()) {
        if (auto* b = o->get_component<Button>()) {
            EXPECT_TRUE(b->binding_problems().empty()) << o->name();
        }
    }
    EXPECT_FALSE(logged_error());
}

TEST_F(GuardSceneTest, MissionOneIsBuiltWithGuardsNamedAsSoldiersWhoTakeTheirRoutes) {
    start();
    const LevelManager& m = manager();
    EXPECT_EQ(m.level_panel->child(0)->get_component<Text>()->text(), "Mission 1");
    // An empty list would let the loop below pass without checking a single name.
    ASSERT_FALSE(m.list_soldier_names_on_scene.empty());
    for (const std::string& name : m.list_soldier_names_on_scene) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "man3" gives 0, "policeman" gives npos.
        EXPECT_EQ(name.rfind("man", 0), 0u) << name;
        SceneObject* o = world.find(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_NE(o->get_component<Patrol>(), nullptr) << name;
    }
    // Together with the lookups above, equal counts show that no guard is in the scene without
    // being listed.
    EXPECT_EQ(guards().size(), m.list_soldier_names_on_scene.size());
    EXPECT_EQ(m.list_inventory_names_on_scene.size(), 1u);

    // By 8.2 simulated seconds the game must have started; the guards' references are checked only
    // after that.
    run_seconds(8.2);
    EXPECT_TRUE(GM::GAME_STARTED);
    for (Patrol* g : guards()) {
        ASSERT_TRUE(g->onstart_completed);
        EXPECT_EQ(g->target.get(), world.find("Aladdine"));
        EXPECT_EQ(g->Levelmanager_obj.get(), world.find("gate"));
        EXPECT_EQ(g->txt_heart.get(), world.find("top_panel")->child(1));
    }

    // The Attack button plays the simple player's attack.
    auto& controller = *world.find("Aladdine")->get_component<characterController>();
    // The tap goes through the UI system, so the button's binding is tested along with the attack
    // itself.
    ASSERT_TRUE(world.system<UiSystem>()->tap(*m.walk_controller_panel->find_child("Attack")));
    step();
    EXPECT_TRUE(controller.in_attack_mode);
    EXPECT_TRUE(world.find("Aladdine")->get_component<Animator>()->get_bool("Attack"));
    EXPECT_FALSE(logged_error());
}

TEST_F(GuardSceneTest, AGuardThatDrainsThePlayerToDeathLocksItAndTheMissionIsRetried) {
    start();
    run_seconds(8.2);
    ASSERT_TRUE(GM::GAME_STARTED);
    std::vector<Patrol*> all = guards();
    ASSERT_FALSE(all.empty());
    Patrol& g = *all.front();
    SceneObject& aladdine = *world.find("Aladdine");
    auto& controller = *aladdine.get_component<characterController>();
    // So little health is left that the drain must end well within the 300 frames allowed below.
    GM::Player_Health = 2;
    // Kept at the guard's side until it has called the death.
    for (int frame = 0; frame < 5 * 60 && !GM::Player_is_Dead; ++frame) {
        // Set again before every step so that neither the guard's walking nor the player's own
        // motion can part them.
        aladdine.set_position(g.object().position() + Vec3(1.0f, 0, 0));
        step();
    }
    ASSERT_TRUE(GM::Player_is_Dead);
    EXPECT_TRUE(controller.in_death_mode);
    // Takes the player away from the guard before the death clip is checked.
    aladdine.set_position(manager().Respawn_point->position());
    run_seconds(1.0);
    // A full second later the death clip must still be playing: the lock keeps other animations
    // from replacing it.
    EXPECT_EQ(aladdine.get_component<Animator>()->current_clip_name(), "death");

    // The retry: health back, the lock off, mission 1 again with guards of the same names.
    run_seconds(1.5);
    // 2.5 seconds have passed since the death. The player object must outlive the retry, as the
    // references taken before it are still used here.
    EXPECT_FALSE(GM::Player_is_Dead);
    EXPECT_FALSE(controller.in_death_mode);
    EXPECT_FLOAT_EQ(GM::Player_Health, 100.0f);
    EXPECT_EQ(manager().level_panel->child(0)->get_component<Text>()->text(), "Mission 1");
    for (const std::string& name : manager().list_soldier_names_on_scene)
        EXPECT_EQ(name.rfind("man", 0), 0u) << name;
    EXPECT_FALSE(logged_error());
}

// ---- the program

TEST(GuardSceneProgram, AHeadlessRunBuildsMissionOneWithGuards) {
    // The process id in both names keeps test runs that overlap from reading each other's log or
    // settings.
    const std::string log = ::testing::TempDir() + "guards_" + std::to_string(getpid()) + ".log";
    const std::string prefs = ::testing::TempDir() + "guards_" + std::to_string(getpid()) + ".db";
    // The run lasts 10 seconds, and a fixed seed is passed. Error output is joined to standard
    // output so that a failed run can show both.
    const std::string command = std::string(TONI_BIN) +
                                " --headless --scene 2 --seed 7 --seconds 10" + " --log-file " +
                                log + " --prefs " + prefs + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The pipe has been read to its end by now, so the program could not stall on a full pipe and
    // its exit status can be collected.
    const int status = pclose(pipe);
    // The exit code has a meaning only when the program ended normally, hence the order of the two
    // checks.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    std::ifstream in(log);
    int guards_spawned = 0, ready = 0, errors = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" ERROR ") != std::string::npos) ++errors;
        if (line.find("instantiate soldier index = ") != std::string::npos) ++guards_spawned;
        // The length check comes first because the subtraction would wrap round on a line shorter
        // than 6 characters, and compare would throw.
        if (line.size() >= 6 && line.compare(line.size() - 6, 6, " READY") == 0) ++ready;
    }
    EXPECT_EQ(ready, 1);
    EXPECT_GE(guards_spawned, 1);
    EXPECT_EQ(errors, 0);
    // The stored list names the guards as the soldiers are named.
    const std::string stored =
        SettingsStore::open(prefs).get_string("list_soldier_names_on_scene", "");
    // If no list was stored, the empty default fails here as well, since the prefix is not found.
    EXPECT_EQ(stored.rfind("man", 0), 0u) << stored;
    std::remove(log.c_str());
    // SQLite can leave two side files next to the database. Removing one that does not exist just
    // fails, and the result is ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
}

} // namespace
} // namespace toni
