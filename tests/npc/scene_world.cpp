#include "tests/npc/scene_world.h"

#include "game/frontend/register_frontend_types.h"
#include "game/inventory/register_inventory_types.h"
#include "game/missions/register_missions_types.h"
#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"

#include <algorithm>

namespace toni::testing {

namespace {
void reset_game_state() {
    using GM = GameManager;
    GM::Player_Health = 100;
    GM::Player_Money = 0;
    GM::general_mission_number = 0;
    GM::inventory_wanted_in_this_mission = 0;
    GM::Player_is_Dead = false;
    GM::inventory_collected_in_current_mission = 0;
    GM::GAME_STARTED = false;
}
} // namespace

SceneWorld::SceneWorld() {
    register_player_types();
    register_inventory_types();
    register_missions_types();
    register_frontend_types();
    reset_game_state();
}

SceneWorld::~SceneWorld() {
    reset_game_state();
}

void SceneWorld::start_scene(const char* name_or_index) {
    world.load_scene_now(name_or_index);
    step();
}

bool SceneWorld::logged_error() const {
    return std::any_of(log.begin(), log.end(),
                       [](const LogLine& l) { return l.level == LogLevel::error; });
}

} // namespace toni::testing
