/*
 * Passes registration on to the game; main calls it before creating the World.
 */
#include "app/register_types.h"

#include "game/register_game_types.h"

namespace toni {

void register_all_types() {
    register_game_types();
}

} // namespace toni
