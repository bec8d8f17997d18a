#include "app/register_types.h"

#include "game/state/GameManager.h"
#include "platform/core/registry.h"

namespace toni {

void register_all_types() {
    Registry& r = Registry::shared();
    r.add<GameManager>("GameManager");
}

} // namespace toni
