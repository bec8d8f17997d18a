#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A turning ring whose fill pulses: it opens by openSpeed a frame up to 0.3, then closes by
// closeSpeed a frame to below 0.02, and opens again. The pulse steps once a frame, whatever the
// frame time; the turn follows game time.
class Loading : public Behaviour {
public:
    float rotateSpeed = 200.0f; // editor: degrees per second, counter-clockwise
    float openSpeed = 0.005f;   // editor: fill added a frame while opening
    float closeSpeed = 0.01f;   // editor: fill taken a frame while closing

    static void declare(TypeBuilder<Loading>& t);

    void start() override;
    void update() override;

private:
    Ref<RectTransform> rect_;
    Ref<Image> image_;
    bool up = true; // opening; kept while the indicator is hidden
};

} // namespace toni
