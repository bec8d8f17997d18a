#pragma once

namespace toni {

// Makes the level managers known to scene files.
void register_missions_types();

} // namespace toni
