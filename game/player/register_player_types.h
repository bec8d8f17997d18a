#pragma once

namespace toni {

// Makes the player's behaviours known to scene files.
void register_player_types();

} // namespace toni
