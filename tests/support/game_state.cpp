/*
 * Assigns the start values to eight of GameManager's static fields; saved settings and the list of
 * soldier names are left as they are.
 */
#include "tests/support/game_state.h"

#include "game/state/GameManager.h"

namespace toni::testing {

void reset_game_state_to_program_start() {
    using GM = GameManager;
    GM::Player_Health = 0;
    GM::Player_Money = 0;
    GM::general_mission_number = 0;
    GM::inventory_wanted_in_this_mission = 0;
    GM::Player_is_Dead = false;
    GM::inventory_collected_in_current_mission = 0;
    GM::GAME_STARTED = false;
    GM::Civillian_in_scene = 0;
}

} // namespace toni::testing
