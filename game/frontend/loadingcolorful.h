#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A loading indicator: the colourful bar: fills at `speed` per second of game time and starts again
// when full.
class loadingcolorful : public Behaviour {
public:
    float speed = 0.0f; // editor: fill per second (the scenes use 0.5: empty to full in 2 s)

    static void declare(TypeBuilder<loadingcolorful>& t);

    void start() override;
    void update() override;

private:
    Ref<RectTransform> rect_;
    Ref<Image> image_; // the image on rect_, whose fill amount is the bar
};

} // namespace toni
