#include "game/player/register_player_types.h"

#include "game/player/characterController.h"
#include "game/player/toni_animation.h"
#include "platform/core/registry.h"

namespace toni {

void register_player_types() {
    Registry::shared().add<toni_animation>("toni_animation");
    Registry::shared().add<characterController>("characterController");
}

} // namespace toni
