#pragma once

namespace toni {

// Makes the characters' behaviours known to scene files.
void register_npc_types();

} // namespace toni
