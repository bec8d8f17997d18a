#include "game/missions/register_missions_types.h"

#include "game/missions/FallGuard.h"
#include "game/missions/Scene14_2Manager.h"
#include "game/missions/SceneAManager.h"
#include "game/missions/traffic_light.h"
#include "game/state/game_state.h"
#include "platform/core/registry.h"
#include "platform/vehicles/car_engine_sound.h"

namespace toni {

void register_missions_types() {
    Registry& r = Registry::shared();
    r.add<SceneAManager>("SceneAManager");
    r.add<Scene14_2Manager>("Scene14_2Manager");
    r.add<FallGuard>("FallGuard");
    r.add<TrafficLight>("TrafficLight");
    // The level managers' mission loading is what closes the car engines' gate.
    engine_sound_gate = &game_state.start_audio;
}

} // namespace toni
