#pragma once

#include "platform/ui/graphic.h"

namespace toni {

// One frame of a filling loading bar (loadingbar, loadingcolorful, loadingtext): a bar that is
// exactly full starts again from empty; otherwise it fills by dt × speed, and the image clamps
// the fill at 1, so a full bar is always reached. True when it started again.
inline bool step_loading_fill(Image& image, float speed, float dt) {
    if (image.fill_amount() == 1.0f) {
        image.set_fill_amount(0.0f);
        return true;
    }
    image.set_fill_amount(image.fill_amount() + dt * speed);
    return false;
}

} // namespace toni
