/*
 * Turns a UI rectangle at a steady rate: start caches it, and update adds rotateSpeed times the
 * frame's game time.
 */
#include "game/frontend/rotatetotate.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void rotatetotate::declare(TypeBuilder<rotatetotate>& t) {
    t.field("rotateSpeed", &rotatetotate::rotateSpeed);
}

void rotatetotate::start() {
    rect_ = object().get_component<RectTransform>();
}

void rotatetotate::update() {
    rect_->rotate(rotateSpeed * world().delta_time());
}

} // namespace toni
