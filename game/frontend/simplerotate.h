#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A ticking spinner: five clockwise steps of 72 degrees a turn, one step per whole unit that
// currentvalue has counted (rotateSpeed units a second of game time).
class simplerotate : public Behaviour {
public:
    float rotateSpeed = 200.0f; // editor: steps counted per second

    static void declare(TypeBuilder<simplerotate>& t);

    void start() override;
    void update() override;

private:
    Ref<RectTransform> rect_;
    float currentvalue = 0.0f; // kept while the indicator is hidden
};

} // namespace toni
