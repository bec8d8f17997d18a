/*
 * Runs a bar that start empties and update fills by speed × frame time, leaving the step and the
 * restart at full to step_loading_fill.
 */
#include "game/frontend/loadingbar.h"

#include "game/frontend/loading_fill.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void loadingbar::declare(TypeBuilder<loadingbar>& t) {
    t.field("speed", &loadingbar::speed);
}

void loadingbar::start() {
    rect_ = object().get_component<RectTransform>();
    image_ = rect_->object().get_component<Image>();
    image_->set_fill_amount(0.0f);
}

void loadingbar::update() {
    step_loading_fill(*image_, speed, world().delta_time());
}

} // namespace toni
