#pragma once

namespace toni {

// The game's mutable state outside GameManager's fields, one copy for the whole run. The game's
// names stay where the game uses them (MenuBehaviour::enable_music refers to
// main_menu_enable_music here, and so on).
struct GameState {
    // The car engine sound's gate: while false every car's engine is silent. The mission
    // loading closes it from its first step to its last.
    bool start_audio = true;
    // Whether music and sound are on, as the main menu (MenuBehaviour) last set them; cleared at
    // its start when they are stored off.
    bool main_menu_enable_music = true;
    bool main_menu_enable_audio = true;
    // The pause menu's own copies (PauseMenuBehaviour), kept the same way.
    bool pause_menu_enable_music = true;
    bool pause_menu_enable_audio = true;
    // A car's driver was removed (player_behaviour::person_in_car_is_destroyed, one for all cars).
    bool person_in_car_is_destroyed = false;
};

inline GameState game_state;

// Puts GameManager's global fields and game_state back to the values the program starts with.
// The program calls it at start, and every test fixture before it builds its world, so that a
// test after another in the same program starts the game afresh.
void reset_game_state();

} // namespace toni
