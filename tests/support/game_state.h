#pragma once

namespace toni::testing {

// Puts GameManager's global fields back to the values the program starts with, so that a test
// after another in the same program starts the game afresh.
void reset_game_state_to_program_start();

} // namespace toni::testing
