#pragma once

namespace toni {

// Makes the inventory behaviours known to scene files.
void register_inventory_types();

} // namespace toni
