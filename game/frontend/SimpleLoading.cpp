/*
 * Turns the RectTransform found in start; the minus sign makes a positive rotateSpeed run
 * clockwise, since positive angles turn counter-clockwise.
 */
#include "game/frontend/SimpleLoading.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void SimpleLoading::declare(TypeBuilder<SimpleLoading>& t) {
    t.field("rotateSpeed", &SimpleLoading::rotateSpeed);
}

void SimpleLoading::start() {
    rect_ = object().get_component<RectTransform>();
}

void SimpleLoading::update() {
    rect_->rotate(-rotateSpeed * world().delta_time());
}

} // namespace toni
