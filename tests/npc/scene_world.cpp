/*
 * Prepares a world for whole scenes: the types are registered in the constructor, ahead of any
 * load, and the global state is reset on both sides of a test because it outlives the fixture.
 */
#include "tests/npc/scene_world.h"

#include "game/frontend/register_frontend_types.h"
#include "game/inventory/register_inventory_types.h"
#include "game/missions/register_missions_types.h"
#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"

#include <algorithm>

namespace toni::testing {

SceneWorld::SceneWorld() {
    register_player_types();
    register_inventory_types();
    register_missions_types();
    register_frontend_types();
    reset_game_state();
    // Comes after the reset so that the reset cannot undo it.
    GameManager::Player_Health = 100;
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
