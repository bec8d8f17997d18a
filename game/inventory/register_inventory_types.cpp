/*
 * Registers three inventory behaviours with the shared registry, each under a string equal to its
 * class name, for scene files to refer to.
 */
#include "game/inventory/register_inventory_types.h"

#include "game/inventory/an_inventory.h"
#include "game/inventory/inventory_bag.h"
#include "game/inventory/playerinventory.h"
#include "platform/core/registry.h"

namespace toni {

void register_inventory_types() {
    Registry& r = Registry::shared();
    r.add<an_inventory>("an_inventory");
    r.add<inventory_bag>("inventory_bag");
    r.add<playerinventory>("playerinventory");
}

} // namespace toni
