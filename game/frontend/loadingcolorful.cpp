/*
 * Drives one filling image: start takes the Image from the object holding the RectTransform and
 * empties it, and update advances it by speed × frame time.
 */
#include "game/frontend/loadingcolorful.h"

#include "game/frontend/loading_fill.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void loadingcolorful::declare(TypeBuilder<loadingcolorful>& t) {
    t.field("speed", &loadingcolorful::speed);
}

void loadingcolorful::start() {
    rect_ = object().get_component<RectTransform>();
    image_ = rect_->object().get_component<Image>();
    image_->set_fill_amount(0.0f);
}

void loadingcolorful::update() {
    step_loading_fill(*image_, speed, world().delta_time());
}

} // namespace toni
