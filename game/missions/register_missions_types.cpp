#include "game/missions/register_missions_types.h"

#include "game/missions/FallGuard.h"
#include "game/missions/Scene14_2Manager.h"
#include "game/missions/SceneAManager.h"
#include "platform/core/registry.h"

namespace toni {

void register_missions_types() {
    Registry& r = Registry::shared();
    r.add<SceneAManager>("SceneAManager");
    r.add<Scene14_2Manager>("Scene14_2Manager");
    r.add<FallGuard>("FallGuard");
}

} // namespace toni
