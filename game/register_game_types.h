#pragma once

namespace toni {

// Makes every component class of the runtime and of the game known to scene files.
void register_game_types();

} // namespace toni
