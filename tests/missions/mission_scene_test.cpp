/*
 * Checks the two mission scenes, indexes 1 and 14, against what the game's code expects of them:
 * unique names, child orders, component settings, references and spawn positions. MissionSceneTest
 * loads a scene without stepping it, so it sees the placed objects before a mission is built. The
 * refusal tests parse a scene file, remove one element, write the result to a temporary file and
 * expect a SceneError that names the place. The pause tests instead run each scene into play and
 * drive it through taps and pointer events.
 */
#include "game/inventory/inventory_bag.h"
#include "game/missions/LevelManager.h"
#include "game/missions/SceneAManager.h"
#include "game/player/toni_animation.h"
#include "game/shared/mission_items.h"
#include "game/state/GameManager.h"
#include "platform/core/assets.h"
#include "platform/core/layers.h"
#include "platform/core/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_joystick.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "tests/missions/mission_world.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace toni {
namespace {

using nlohmann::json;

struct SceneCase {
    const char* index;
    const char* file;
    // Set for the scene whose gate carries a SceneAManager; it switches on the checks for
    // civilians and their waypoints.
    bool city;
};

// What the level managers and the game's other lookups expect of the two mission scenes.
class MissionSceneTest : public testing::MissionWorld,
                         public ::testing::WithParamInterface<SceneCase> {
protected:
    // Called by each test rather than by the fixture's setup, so that a test can look at the build
    // table first and check that loading does not throw.
    void load() { world.load_scene_now(GetParam().index); }
};

TEST_P(MissionSceneTest, LoadsFromTheBuildTable) {
    EXPECT_EQ(BuildTable::shared().file_for(GetParam().index),
              asset_path(std::string("scenes/") + GetParam().file));
    EXPECT_NO_THROW(load());
    // The table also takes a scene's name as key, not just an index string; here it is enough that
    // an entry exists.
    EXPECT_NE(BuildTable::shared().file_for("MainMenu"), "");
}

TEST_P(MissionSceneTest, HoldsWhatTheGameLooksUp) {
    load();
    // Names found by the game are unique; names that clearing destroys are not placed.
    std::map<std::string, int> names;
    // Reading a name that was not counted inserts a zero, so the checks for absent names below
    // compare with 0 and need no lookup first.
    for (SceneObject* o : world.all_objects()) ++names[o->name()];
    for (const char* name : {"Toni", "top_panel", "Main", "gate", "AI_patrol"}) {
        EXPECT_EQ(names[name], 1) << name;
        EXPECT_NE(world.find(name), nullptr) << name;
    }
    EXPECT_EQ(names["Ai_Civillian"], GetParam().city ? 1 : 0);
    EXPECT_EQ(names["Civillian"], 0);
    for (const std::string& n : GameManager::soldier_names_in_game) EXPECT_EQ(names[n], 0) << n;
    for (const MissionItem& item : k_mission_items)
        EXPECT_EQ(names[std::string(item.english_name)], 0);

    // The base: "Main" child 0, a body-less box trigger on layer 2 carrying the level manager.
    SceneObject& gate = *world.find("gate");
    EXPECT_EQ(object("Main").child(0), &gate);
    EXPECT_EQ(gate.tag(), "gate");
    EXPECT_EQ(gate.layer(), k_ignore_raycast_layer);
    auto* box = gate.get_component<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->is_trigger);
    // The full size, so the base reaches 3 m from its centre on x and z. The respawn test below
    // subtracts that same 3 m.
    EXPECT_EQ(box->size, Vec3(6, 3, 6));
    EXPECT_EQ(gate.get_component<Rigidbody>(), nullptr);
    const LevelManager& m = manager();
    // The static_cast to SceneAManager further down relies on this being true for the city.
    EXPECT_EQ(gate.get_component<SceneAManager>() != nullptr, GetParam().city);

    // Labels and panels, in the child orders the game reads.
    SceneObject& top = *world.find("top_panel");
    // The labels are reached by child index as well as by reference, so reordering the panel's
    // children would swap money and health.
    EXPECT_EQ(top.child(0), m.txt_money.get());
    EXPECT_EQ(top.child(1), m.txt_heart.get());
    EXPECT_EQ(m.txt_money->get_component<Text>()->text(), "0");
    EXPECT_EQ(m.txt_heart->get_component<Text>()->text(), "100");
    ASSERT_NE(top.child(2), nullptr);
    EXPECT_NE(top.child(2)->get_component<Button>(), nullptr);
    SceneObject& level = *m.level_panel;
    EXPECT_FALSE(level.active_self());
    // Asserted exactly, because the loop dereferences children 0 to 2 and child 2 has to be the
    // one with the Arabic shaping.
    ASSERT_EQ(level.child_count(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(level.child(i)->get_component<Text>(), nullptr) << i;
        EXPECT_EQ(level.child(i)->get_component<Text>()->text(), "") << i;
    }
    EXPECT_NE(level.child(2)->get_component<ArabicText>(), nullptr);
    EXPECT_TRUE(m.loading_panel->active_self());
    // The object starts inactive while its ArabicText is enabled; the two states are separate, and
    // a language choice can change the second while the log is hidden.
    EXPECT_FALSE(m.txt_Log->active_self());
    ASSERT_NE(m.txt_Log->get_component<ArabicText>(), nullptr);
    EXPECT_TRUE(m.txt_Log->get_component<ArabicText>()->enabled());
    // Off in the scene file; the start hook turns it on for the intro.
    EXPECT_FALSE(m.cinema_camera->active_self());

    // The player: one root capsule tagged "Player" on a dynamic body, with the bag.
    SceneObject& toni = *m.Player;
    EXPECT_EQ(toni.name(), "Toni");
    EXPECT_EQ(toni.tag(), "Player");
    EXPECT_EQ(toni.layer(), LayerTable::shared().index_of("player"));
    auto* capsule = toni.get_component<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    ASSERT_NE(toni.get_component<Rigidbody>(), nullptr);
    EXPECT_FALSE(toni.get_component<Rigidbody>()->is_kinematic);
    // Its sequencer, on the animator it drives; the camera last of its ten children.
    EXPECT_NE(toni.get_component<toni_animation>(), nullptr);
    auto* animator = toni.get_component<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller_name, "player");
    if (GetParam().city) {
        EXPECT_EQ(m.Player_anim.get(), animator);
    }
    ASSERT_EQ(toni.child_count(), 10);
    // Children 1 and 2 start in opposite states, and the active one holds gunEnd, so their order
    // in the file matters.
    EXPECT_NE(toni.child(1)->find_child("gunEnd"), nullptr);
    EXPECT_TRUE(toni.child(1)->active_self());
    EXPECT_FALSE(toni.child(2)->active_self());
    EXPECT_EQ(toni.child(9), m.MainCam.get());
    EXPECT_TRUE(m.MainCam->active_self());
    // The joystick the player walks with is the panel the manager hides during the intro.
    EXPECT_NE(m.Analog->get_component<VirtualJoystick>(), nullptr);
    auto* bag = toni.get_component<inventory_bag>();
    ASSERT_NE(bag, nullptr);
    // The bag and the level manager have to refer to the same log object, or their messages would
    // go to different labels.
    EXPECT_EQ(bag->txt_Log, m.txt_Log);
    // More slots are allowed, but at least six must exist, because the loop below indexes 0 to 5.
    ASSERT_GE(bag->inventory_panel->child_count(), 6);
    EXPECT_FALSE(bag->inventory_panel->active_self());
    for (int i = 0; i < 6; ++i) {
        SceneObject& slot = *bag->inventory_panel->child(i);
        EXPECT_FALSE(slot.active_self()) << i;
        ASSERT_NE(slot.get_component<Image>(), nullptr) << i;
        EXPECT_EQ(slot.get_component<Image>()->sprite(), bag->Default_Sprite) << i;
    }

    // Waypoint parents hold their loops; the spawn arrays are the waypoints themselves.
    SceneObject& patrol = *world.find("AI_patrol");
    // Extra waypoints are allowed. The first k_soldier_points children must be the array's entries
    // in the same order, so moving a waypoint moves its spawn point too.
    ASSERT_GE(patrol.child_count(), LevelManager::k_soldier_points);
    for (int i = 0; i < LevelManager::k_soldier_points; ++i)
        EXPECT_EQ(m.patrol_points_trans[i].get(), patrol.child(i));
    if (GetParam().city) {
        auto& city = static_cast<const SceneAManager&>(m);
        SceneObject& loop = *world.find("Ai_Civillian");
        ASSERT_GE(loop.child_count(), SceneAManager::k_civilian_points);
        for (int i = 0; i < SceneAManager::k_civilian_points; ++i)
            EXPECT_EQ(city.patrol_Civillians_trans[i].get(), loop.child(i));
    }
}

TEST_P(MissionSceneTest, EverySpawnPointIsOnARoadAndTheRespawnPointIsClearOfThem) {
    load();
    // A world-aligned box kept as centre and half extents, so that containment is one distance
    // comparison per axis.
    struct Box {
        Vec3 centre, half;
    };
    std::vector<Box> buildings;
    Box ground{};
    for (SceneObject* o : world.all_objects()) {
        auto* box = o->get_component<BoxCollider>();
        // Triggers are volumes to walk into, such as the base, so they do not count as walls.
        if (!box || box->is_trigger) continue;
        const Box b{o->position() + box->center, box->size * 0.5f};
        if (o->layer() == LayerTable::shared().index_of("buildings")) buildings.push_back(b);
        // The city's own ground (the parking point has a floor of its own).
        if (o->layer() == LayerTable::shared().index_of("ground") && o->name() == "ground")
            ground = b;
    }
    // With no buildings found, the wall check below would pass without comparing anything.
    ASSERT_FALSE(buildings.empty());
    const LevelManager& m = manager();
    std::vector<Vec3> points;
    for (auto& p : m.inventory_points_trans) points.push_back(p->position());
    for (auto& p : m.patrol_points_trans) points.push_back(p->position());
    // The cast gives null for a manager that is not a SceneAManager, so civilian points are added
    // for the city alone.
    if (auto* city = dynamic_cast<const SceneAManager*>(&m))
        for (auto& p : city->patrol_Civillians_trans) points.push_back(p->position());
    const float clearance = 0.5f; // metres from any wall
    for (const Vec3& p : points) {
        EXPECT_FLOAT_EQ(p.y, 0.0f);
        // The ground's top face, its centre plus half its height, has to lie at 0, the height of
        // the points, so that spawned objects stand on it.
        EXPECT_FLOAT_EQ(ground.centre.y + ground.half.y, 0.0f);
        // Keeps points away from the ground's edge too: with a half width of 100 m, a point may
        // lie up to 99.5 m from the centre.
        EXPECT_LT(std::abs(p.x - ground.centre.x), ground.half.x - clearance);
        EXPECT_LT(std::abs(p.z - ground.centre.z), ground.half.z - clearance);
        for (const Box& b : buildings) {
            // Each building is grown by the clearance, and a point is inside when both axes fall
            // within it. With a half width of 5 m on both, offsets of 5.3 and 2 are too close,
            // while 5.6 and 2 pass.
            const bool inside = std::abs(p.x - b.centre.x) < b.half.x + clearance &&
                                std::abs(p.z - b.centre.z) < b.half.z + clearance;
            EXPECT_FALSE(inside) << p.x << ", " << p.z;
        }
    }
    // The respawn point stands at least 3 m outside the base volume and off every spawn point.
    const Vec3 respawn = m.Respawn_point->position();
    const Vec3 base = world.find("gate")->position();
    // The larger of the two axis offsets, less the base's 3 m half width. An offset of (7, 2)
    // gives 4 and passes; (5, 5) gives 2 and fails, although its straight-line distance is about 7
    // m.
    EXPECT_GE(std::max(std::abs(respawn.x - base.x), std::abs(respawn.z - base.z)) - 3.0f, 3.0f);
    for (const Vec3& p : points) EXPECT_GE(glm::distance(respawn, p), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MissionSceneTest,
                         ::testing::Values(SceneCase{"1", "city.json", true},
                                           SceneCase{"14", "mission2.json", false}),
                         [](const auto& info) { return info.param.city ? "City" : "Mission2"; });

// ---- refused scenes

struct ShortCase {
    const char* file;
    const char* field;
};

class ShortArrayTest : public testing::MissionWorld,
                       public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortArrayTest, AShortArrayIsRefusedNamingFileObjectAndField) {
    // The scene file is only read; the shortened copy goes to the temporary directory.
    std::ifstream in(asset_path(std::string("scenes/") + GetParam().file));
    json scene = json::parse(in);
    // Points into scene, so a cut made through it appears in the dumped copy. It stays null if no
    // object is named "Main".
    json* gate = nullptr;
    for (json& o : scene["objects"])
        if (o.value("name", "") == "Main") gate = &o["children"][0];
    ASSERT_NE(gate, nullptr);
    bool cut = false;
    for (json& c : (*gate)["components"])
        if (c.contains(GetParam().field)) {
            // Removes just the last entry, the smallest shortage that has to be noticed.
            c[GetParam().field].erase(c[GetParam().field].size() - 1);
            cut = true;
        }
    // If no component had the field, the copy would be intact and its successful load would look
    // like a missing check in the loader.
    ASSERT_TRUE(cut);
    // The process id and the field name keep tests that run in parallel from writing to the same
    // file.
    const std::string path = ::testing::TempDir() + "short_" + std::to_string(getpid()) + "_" +
                             GetParam().field + ".json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(path) << scene.dump();
    try {
        world.load_scene_file_now(path);
        ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(path), std::string::npos) << what;
        EXPECT_NE(what.find("Main/gate"), std::string::npos) << what;
        // The quotes are part of the match, so a longer field name that merely contains this one
        // does not count.
        EXPECT_NE(what.find(std::string("'") + GetParam().field + "'"), std::string::npos) << what;
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fields, ShortArrayTest,
                         ::testing::Values(ShortCase{"city.json", "inventory_points_trans"},
                                           ShortCase{"city.json", "inventory_objs"},
                                           ShortCase{"city.json", "patrol_points_trans"},
                                           ShortCase{"city.json", "soldiers"},
                                           ShortCase{"city.json", "patrol_Civillians_trans"},
                                           ShortCase{"city.json", "Civillians"},
                                           ShortCase{"mission2.json", "patrol_points_trans"},
                                           ShortCase{"mission2.json", "inventory_points_trans"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // file's extension is cut off: "city.json" gives city_soldiers,
                             // "mission2.json" gives miss_patrol_points_trans. The prefix also
                             // separates the fields that are tested in both files.
                             return std::string(info.param.file).substr(0, 4) + "_" +
                                    info.param.field;
                         });

class MissionScenePause : public testing::MissionWorld,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(MissionScenePause, TheHudPauseButtonPausesAndContinueGoesOn) {
    world.load_scene_now(GetParam());
    step();
    for (int i = 0; i < 60 * 10 && !GameManager::GAME_STARTED; ++i) step();
    ASSERT_TRUE(GameManager::GAME_STARTED) << "in play, with the controls up";
    auto* ui = world.system<UiSystem>();
    // A tap takes effect in the following step(), so each tap here is followed by one before the
    // time scale is read.
    ui->tap(*world.find("Canvas/top_panel/pause_button"));
    step();
    // Frames go on at time scale 0, which is what lets later taps and pointer events be handled
    // while the game is paused.
    EXPECT_EQ(world.time_scale(), 0.0f);
    SceneObject* panel = world.find("Canvas/pausepanel");
    ASSERT_NE(panel, nullptr);
    // Paused, the controls of the game behind the panel take no taps, by name or at their
    // place on screen: no shot, punch or car taken while the world stands still.
    for (const char* control : {"Canvas/walk_controls/Jump", "Canvas/walk_controls/Punch",
                                "Canvas/walk_controls/Fire", "Canvas/walk_controls/Take car"}) {
        SceneObject* o = world.find(control);
        ASSERT_NE(o, nullptr) << control;
        EXPECT_FALSE(ui->tap(*o)) << control;
        const ScreenRect r =
            o->get_component<RectTransform>()->screen_rect(ui->screen_size(), ui->scale());
        EXPECT_FALSE(ui->tap_at((r.min + r.max) * 0.5f)) << control;
    }
    // A finger on the stick's top edge does not push it.
    auto& input = *world.system<InputSystem>();
    const ScreenRect stick = world.find("Canvas/joystick")
                                 ->get_component<RectTransform>()
                                 ->screen_rect(ui->screen_size(), ui->scale());
    // Centred on x, so a stick that took this touch would be pushed along the vertical axis, the
    // one read below.
    input.push(InputEvent::pointer_event(InputEvent::Kind::pointer_down, 1,
                                         {(stick.min.x + stick.max.x) / 2, stick.max.y - 5}));
    step();
    EXPECT_FALSE(input.joystick_moved());
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    // Lifts the same pointer, id 1, so that no finger is still down when Continue is tapped.
    input.push(InputEvent::pointer_event(InputEvent::Kind::pointer_up, 1, {}));
    ui->tap(*world.find("Canvas/pausepanel/Continue"));
    step();
    EXPECT_EQ(world.time_scale(), 1.0f);
    // The pause button stays above the panel: it pauses and continues, as the back key does.
    ui->tap(*world.find("Canvas/top_panel/pause_button"));
    step();
    EXPECT_EQ(world.time_scale(), 0.0f);
    // The result is checked here because the panel is up: this button has to accept a tap where
    // the walk controls refused theirs.
    EXPECT_TRUE(ui->tap(*world.find("Canvas/top_panel/pause_button")));
    step();
    EXPECT_EQ(world.time_scale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MissionScenePause, ::testing::Values("1", "14"),
                         [](const auto& info) {
                             // "14" also begins with '1', so the second character must be the
                             // terminator for the scene to be the city.
                             return info.param[0] == '1' && info.param[1] == 0 ? "City"
                                                                               : "Mission2";
                         });

class MissionSceneRefusal : public testing::MissionWorld {};

TEST_F(MissionSceneRefusal, ALevelPanelWithoutItsThreeChildrenIsRefused) {
    std::ifstream in(asset_path("scenes/city.json"));
    json scene = json::parse(in);
    std::string panel_path;
    // The gate's component refers to its panel by a path of object names, which is used below to
    // find the panel in the JSON.
    for (json& o : scene["objects"])
        if (o.value("name", "") == "Main")
            for (json& c : o["children"][0]["components"])
                if (c.contains("level_panel")) panel_path = c["level_panel"];
    ASSERT_FALSE(panel_path.empty());
    // Walk the path of names down the scene's objects and drop the panel's last child.
    json* at = nullptr;
    json* list = &scene["objects"];
    // For "Canvas/level_panel", 18 characters long, the first pass takes "Canvas" and sets start
    // to 7. The second finds no slash, so min() gives 18, the name is "level_panel" and start
    // becomes 19, which ends the loop.
    for (size_t start = 0; start <= panel_path.size();) {
        const size_t slash = std::min(panel_path.find('/', start), panel_path.size());
        const std::string name = panel_path.substr(start, slash - start);
        at = nullptr;
        for (json& o : *list)
            if (o.value("name", "") == name) at = &o;
        ASSERT_NE(at, nullptr) << name;
        // list moves down a level for the next name while at stays on the object just found, so
        // after the last pass at is the panel itself.
        list = &(*at)["children"];
        start = slash + 1;
    }
    (*at)["children"].erase((*at)["children"].size() - 1);
    const std::string path =
        ::testing::TempDir() + "short_panel_" + std::to_string(getpid()) + ".json";
    std::ofstream(path) << scene.dump();
    try {
        world.load_scene_file_now(path);
        ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
        // The error names the object that holds the reference, not the panel that lacks a child.
        EXPECT_NE(std::string(e.what()).find("Main/gate"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("field 'level_panel': needs 3 children"),
                  std::string::npos)
            << e.what();
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace toni
