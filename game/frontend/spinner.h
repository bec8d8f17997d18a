#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace toni {

enum class SpinDirection { clockwise, counter_clockwise };

// A loading spinner turning at rotateSpeed in game time. The game has one of each direction
// under their own names (SimpleLoading, rotatetotate).
template <class Self, SpinDirection direction>
class Spinner : public Behaviour {
public:
    float rotateSpeed = 200.0f; // editor: degrees per second

    static void declare(TypeBuilder<Self>& t) {
        t.field("rotateSpeed", static_cast<float Self::*>(&Spinner::rotateSpeed));
    }

    void start() override { rect_ = object().template get_component<RectTransform>(); }

    void update() override {
        // A positive UI rotation turns counter-clockwise.
        const float sign = direction == SpinDirection::clockwise ? -1.0f : 1.0f;
        rect_->rotate(sign * rotateSpeed * world().delta_time());
    }

private:
    Ref<RectTransform> rect_;
};

} // namespace toni
