/*
 * Turns a ring and pulses its fill, with update switching between opening and closing through the
 * flag up.
 */
#include "game/frontend/Loading.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {
namespace {

constexpr float k_open_to = 0.3f;
constexpr float k_close_to = 0.02f;

} // namespace

void Loading::declare(TypeBuilder<Loading>& t) {
    t.field("rotateSpeed", &Loading::rotateSpeed)
        .field("openSpeed", &Loading::openSpeed)
        .field("closeSpeed", &Loading::closeSpeed);
}

void Loading::start() {
    rect_ = object().get_component<RectTransform>();
    image_ = rect_->object().get_component<Image>();
    up = true;
}

void Loading::update() {
    rect_->rotate(rotateSpeed * world().delta_time());
    const float fill = image_->fill_amount();
    // A frame that finds the limit passed only flips up and leaves the fill alone: closing from
    // 0.025 by 0.01 gives 0.015, the next frame flips, and the one after adds openSpeed.
    if (up && fill < k_open_to)
        image_->set_fill_amount(fill + openSpeed);
    else if (up)
        up = false;
    else if (fill >= k_close_to)
        image_->set_fill_amount(fill - closeSpeed);
    else
        up = true;
}

} // namespace toni
