#pragma once

namespace toni {

// Makes every component class of the runtime and the game known to scene files.
void register_all_types();

} // namespace toni
