/*
 * Writes the start values into GameManager's changeable static fields and replaces game_state
 * whole; stored settings and the constant soldier names are not touched.
 */
#include "game/state/game_state.h"

#include "game/state/GameManager.h"

namespace toni {

void reset_game_state() {
    using GM = GameManager;
    GM::Player_Health = 0;
    GM::Player_Money = 0;
    GM::general_mission_number = 0;
    GM::inventory_wanted_in_this_mission = 0;
    GM::Player_is_Dead = false;
    GM::inventory_collected_in_current_mission = 0;
    GM::GAME_STARTED = false;
    GM::Civillian_in_scene = 0;
    game_state = GameState{};
}

} // namespace toni
