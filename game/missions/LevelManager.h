#pragma once

#include "game/missions/mission_guidance.h"
#include "game/shared/mission_items.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace toni {

// One band of a count table: from mission `first_mission` on (up to the next band's first), a
// draw from [low, high) — or `low` itself, with no draw, when `high` is 0.
struct CountBand {
    int first_mission;
    int low;
    int high;
};

// What the two level managers share: the fields, the start hook, the mission loading sequence,
// the spawning and clearing of a mission, the base trigger, the player's death and the log
// panel. It sits on the base "gate"; soldiers, guards and the pause menu reach whichever manager
// a scene has through this class. A manager is busy from the first step of a mission loading
// (or from a death) to the loading's last step; meanwhile the base and deaths are ignored.
class LevelManager : public Behaviour {
public:
    // Copies of spawned items, soldiers and civilians stand this high (metres), whatever the
    // height of their spawn point.
    static constexpr float k_spawn_height = 0.6f;
    static constexpr int k_item_points = 21;
    static constexpr int k_soldier_templates = 25;
    static constexpr int k_soldier_points = 41;

    // ---- fields (the editor's unless marked otherwise)
    std::string Language_Code; // start hook: stored "Language" ("AR" when absent)
    Ref<SceneObject> Player;   // the player (tag "Player"), with its inventory_bag
    Ref<Animator> Player_anim; // the player's animator (the second scene takes it from Player)
    std::string Player_Injury_clip_title = "Head Hit";
    std::string Player_Die_clip_title = "Zombie Death";
    float dur_die = 2.96f; // seconds given to the player's die animation
    Ref<SceneObject> Respawn_point;
    Ref<SceneObject> level_panel; // child 0 title, 1 English text, 2 Arabic text (shaped)
    Ref<SceneObject> loading_panel;
    Ref<SceneObject> txt_Log; // the log panel's label, with its Arabic shaping component
    Ref<SceneObject> txt_heart;
    Ref<SceneObject> txt_money;
    std::vector<Ref<SceneObject>> inventory_points_trans; // item spawn points, >= 21
    std::vector<Ref<SceneObject>> inventory_objs;         // the 6 item templates, catalogue order
    // Constructor: the catalogue's English names, in its order.
    std::array<std::string, k_mission_item_count> inventory_names_in_game =
        mission_item_names<std::array<std::string, k_mission_item_count>>();
    std::vector<std::string> list_inventory_names_on_scene; // items spawned for this mission
    std::vector<Ref<SceneObject>> patrol_points_trans;      // soldier spawn points, >= 41
    std::vector<Ref<SceneObject>> soldiers; // soldier templates, >= 25; i spawns as "man<i+1>"
    std::vector<bool> list_soldier_if_still_searching; // one per spawned soldier, true at spawn
    std::vector<std::string> list_soldier_names_on_scene;
    Ref<SceneObject> cinema_camera; // the intro camera, active while the title is up
    Ref<SceneObject> MainCam;       // the play camera
    Ref<SceneObject> walk_controller_panel;
    Ref<SceneObject> Analog; // the on-screen joystick
    std::string Testing;     // a note; nothing reads it

    void start() override;
    // The objective line, its arrow and the health bar, for the window to draw.
    void late_update() override;

    // The mission loading sequence: clears the last mission when asked, builds mission
    // `mission_nu` at once, plays the intro (1 + 6 + 1 s) and starts play. Started on this
    // manager; every caller passes loading_panel and level_panel.
    Sequence load_mission(Ref<SceneObject> Loading_Panel, Ref<SceneObject> Level_panel,
                          int mission_nu, bool destroy_last_Level, bool is_Retrying_Level);
    // The mission texts list list_inventory_names_on_scene; neither depends on the number.
    std::string get_mission_text_EN(int mission_nu) const;
    std::string get_mission_text_AR(int mission_nu) const;

    // ---- spawning and clearing
    int create_level_inventory_Count(int mission_nu) const;
    int create_level_soldier_Count(int mission_nu) const;
    // 0, 1, ..., ele_Count - 1 (empty below 1).
    static std::vector<int> create_of_indexes_list(int ele_Count);
    // The same elements in random order, one draw per element; inputList ends empty.
    static std::vector<int> Randmize_int_list(std::vector<int>& inputList);
    void instantiate_inventory(int inventory_type_nu, int pos_index);
    void instantiate_soldier(int soldier_type_nu, int pos_index);
    // Destroys one active object of each name (missing names are skipped), then waits 0.01 s.
    Sequence Destroy_SceneObjects_by_name_list(std::vector<std::string> list);

    // The log panel message on txt_Log in Language_Code; the label is hidden when it ends.
    Sequence Write_Log(std::string msj_en, std::string msj_ar, float display_seconds);

    // ---- completion and death
    // Money a completed mission pays.
    static constexpr int k_mission_reward = 100;
    // Seconds the "Mission complete" banner stays up.
    static constexpr float k_banner_seconds = 3.0f;
    // Seconds the not-completed message stays on the log panel.
    static constexpr float k_not_completed_seconds = 20.0f;

    // The base trigger: the player entering it with the wanted items completes the mission
    // (reward, back to the respawn point, the next mission loads); with fewer, a message says
    // so. Entries while the manager is busy do nothing.
    void on_trigger_enter(Collider& other) override;
    // The player's death protocol, which soldiers and guards call while the player's health is
    // below 0: starts the death and reset sequence, unless the player is already dead or the
    // manager is busy.
    void Player_Death();
    // Hurt (unless already hurt or dying), die for dur_die seconds, back to the respawn point,
    // then the same mission loads again as a retry.
    Sequence Player_Death_And_Reset_Level();

    bool busy() const { return busy_; }

protected:
    explicit LevelManager(std::string testing) : Testing(std::move(testing)) {}

    // The editor fields both managers have.
    template <class T>
    static void declare_shared(TypeBuilder<T>& t);

    virtual std::span<const CountBand> inventory_count_table() const = 0;
    virtual std::span<const CountBand> soldier_count_table() const = 0;
    // The start hook's extra step between storing the mission number and showing the loading
    // panel.
    virtual void start_extra_step() {}
    // The build step's extra spawning after the soldiers.
    virtual void spawn_after_soldiers() {}

    // A copy of `original` at `point`'s position raised or lowered to k_spawn_height, with
    // the template's own rotation.
    SceneObject& spawn_copy(const Ref<SceneObject>& original, const Ref<SceneObject>& point);

    bool busy_ = false; // set by the first step of a loading (and by a death), cleared at its end
    MissionGuidance guidance_;

private:
    void build_mission(SceneObject& Level_panel, int mission_nu);
    // A bool of the player's animator; nothing without one.
    void set_player_parameter(const char* name, bool value);
    // The movement lock of the player's sequencer.
    void set_player_death_mode(bool on);
    void spawn_items(int count);
    void spawn_soldiers(int count);
};

template <class T>
void LevelManager::declare_shared(TypeBuilder<T>& t) {
    using Objects = std::vector<Ref<SceneObject>>;
    t.template field<Ref<SceneObject>>("Player", &LevelManager::Player)
        .required()
        .template field<std::string>("Player_Injury_clip_title",
                                     &LevelManager::Player_Injury_clip_title)
        .template field<std::string>("Player_Die_clip_title", &LevelManager::Player_Die_clip_title)
        .template field<float>("dur_die", &LevelManager::dur_die)
        .template field<Ref<SceneObject>>("Respawn_point", &LevelManager::Respawn_point)
        .required()
        .template field<Ref<SceneObject>>("level_panel", &LevelManager::level_panel)
        .required()
        .template field<Ref<SceneObject>>("loading_panel", &LevelManager::loading_panel)
        .required()
        .template field<Ref<SceneObject>>("txt_Log", &LevelManager::txt_Log)
        .required()
        .template field<Ref<SceneObject>>("txt_heart", &LevelManager::txt_heart)
        .required()
        .template field<Ref<SceneObject>>("txt_money", &LevelManager::txt_money)
        .required()
        .template field<Objects>("inventory_points_trans", &LevelManager::inventory_points_trans,
                                 k_item_points)
        .template field<Objects>("inventory_objs", &LevelManager::inventory_objs,
                                 k_mission_item_count)
        .template field<Objects>("patrol_points_trans", &LevelManager::patrol_points_trans,
                                 k_soldier_points)
        .template field<Objects>("soldiers", &LevelManager::soldiers, k_soldier_templates)
        .template field<Ref<SceneObject>>("cinema_camera", &LevelManager::cinema_camera)
        .required()
        .template field<Ref<SceneObject>>("MainCam", &LevelManager::MainCam)
        .required()
        .template field<Ref<SceneObject>>("walk_controller_panel",
                                          &LevelManager::walk_controller_panel)
        .required()
        .template field<Ref<SceneObject>>("Analog", &LevelManager::Analog)
        .required()
        // The build writes the title, English and Arabic labels by child index.
        .check([](const LevelManager& m) -> std::string {
            const int n = m.level_panel ? m.level_panel->child_count() : 0;
            if (n >= 3) return "";
            return "field 'level_panel': needs 3 children (title, English, Arabic), has " +
                   std::to_string(n);
        });
}

} // namespace toni
