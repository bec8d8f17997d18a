#pragma once

#include "game/frontend/loading_fill.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A loading indicator that is a bar filling at `speed` per second of game time and starting
// again when full. The game has two of them under their own names (loadingbar, loadingcolorful);
// only their looks differ, so both are this class.
template <class Self>
class FillingBar : public Behaviour {
public:
    float speed = 0.0f; // editor: fill per second (the scenes use 0.5: empty to full in 2 s)

    static void declare(TypeBuilder<Self>& t) {
        t.field("speed", static_cast<float Self::*>(&FillingBar::speed));
    }

    void start() override {
        rect_ = object().template get_component<RectTransform>();
        image_ = rect_->object().template get_component<Image>();
        image_->set_fill_amount(0.0f);
    }

    void update() override { step_loading_fill(*image_, speed, world().delta_time()); }

private:
    Ref<RectTransform> rect_;
    Ref<Image> image_; // the image on rect_, whose fill amount is the bar
};

} // namespace toni
