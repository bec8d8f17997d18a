#pragma once

#include "game/missions/LevelManager.h"
#include "game/npc/EnemyVisibility.h"
#include "game/npc/man1_behaviour.h"
#include "game/player/toni_animation.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "tests/npc/npc_world.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace toni::testing {

// A level manager that only dies: no start-up and no missions, and a death long enough that
// no test sees its reset.
struct DeathOnlyManager : LevelManager {
    DeathOnlyManager() : LevelManager("test") { dur_die = 1e6f; }
    void start() override {}

protected:
    std::span<const CountBand> inventory_count_table() const override { return {}; }
    std::span<const CountBand> soldier_count_table() const override { return {}; }
};

// Remembers the fixed time of the player's last entry into a trigger on its object.
struct EntryProbe : Behaviour {
    double entered_at = -1; // seconds of game time
    int entries = 0;
    void on_trigger_enter(Collider& other) override {
        if (!other.object().compare_tag("Player")) return;
        entered_at = world().time_seconds();
        ++entries;
    }
};

// The soldiers' world: a 60 x 60 walkable ground, the patrol route "AI_patrol" (41 waypoints
// on a circle), "Main" whose child 0 carries a level manager, "top_panel" with the heart label
// as child 1, and the player "Toni".
class SoldierWorld : public NpcWorld {
protected:
    SoldierWorld();
    ~SoldierWorld() override;

    // The player: tag "Player" on layer player, the template's capsule on a dynamic body, the
    // player's animator and sequencer. Facing +z.
    SceneObject& make_player(const Vec3& feet);
    // A soldier as the templates build it ("Enemy" on layer soldiers, capsule, body, agent,
    // soldier animator, motor, the reach trigger of radius 1.2), with its sight only when asked.
    man1_behaviour& make_soldier(const std::string& name, const Vec3& feet,
                                 bool with_sight = false);
    // Seeds the generator so that its next draws from {0, 1} are these (1: stand, 0: patrol).
    void seed_for_draws(std::initializer_list<int> draws);
    // Frames until the soldier's start sequence has run to its end.
    void start_soldiers(const std::vector<man1_behaviour*>& soldiers);
    // Moves the player to `feet` and steps until `soldier`'s reach reports the entry.
    void enter_reach(man1_behaviour& soldier, const Vec3& feet);

    const std::string& heart_text() const;
    const std::string& player_clip() const;
    bool player_param(const char* name) const;
    Vec3 waypoint(int i) const;

    SceneObject* player = nullptr;
    toni_animation* sequencer = nullptr;
    DeathOnlyManager* manager = nullptr; // on "Main" child 0, unless a test removes it
    SceneObject* heart = nullptr;
};

} // namespace toni::testing
