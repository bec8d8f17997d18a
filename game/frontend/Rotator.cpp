/*
 * Turns its object each frame by direction × speed × frame time: (0, 2, 0) at speed 45 gives 90
 * degrees a second about y.
 */
#include "game/frontend/Rotator.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void Rotator::declare(TypeBuilder<Rotator>& t) {
    t.field("direction", &Rotator::direction).field("speed", &Rotator::speed);
}

void Rotator::update() {
    object().rotate(direction * speed * world().delta_time());
}

} // namespace toni
