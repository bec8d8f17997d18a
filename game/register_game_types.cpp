/*
 * Registers the platform's component types first, then adds GameManager to the shared registry
 * under the name scene files use, and finally calls the registration function of each game area in
 * turn.
 */
#include "game/register_game_types.h"

#include "game/frontend/register_frontend_types.h"
#include "game/inventory/register_inventory_types.h"
#include "game/missions/register_missions_types.h"
#include "game/npc/register_npc_types.h"
#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"
#include "platform/core/registry.h"
#include "platform/runtime/services.h"

namespace toni {

void register_game_types() {
    register_platform_types();
    Registry::shared().add<GameManager>("GameManager");
    register_npc_types();
    register_player_types();
    register_inventory_types();
    register_missions_types();
    register_frontend_types();
}

} // namespace toni
