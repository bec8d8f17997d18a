/*
 * Pairs six player behaviour classes with the names scene files use for them, in the one shared
 * registry; the template argument picks the class, while the string beside it has to match what
 * the scenes contain.
 */
#include "game/player/register_player_types.h"

#include "game/player/GunShoot.h"
#include "game/player/characterController.h"
#include "game/player/person_in_car.h"
#include "game/player/player_behaviour.h"
#include "game/player/stop_moving_car.h"
#include "game/player/toni_animation.h"
#include "platform/core/registry.h"

namespace toni {

void register_player_types() {
    Registry::shared().add<toni_animation>("toni_animation");
    Registry::shared().add<characterController>("characterController");
    Registry::shared().add<player_behaviour>("player_behaviour");
    Registry::shared().add<stop_moving_car>("stop_moving_car");
    Registry::shared().add<person_in_car>("person_in_car");
    Registry::shared().add<GunShoot>("GunShoot");
}

} // namespace toni
