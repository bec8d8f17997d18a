#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A filling bar with its percentage and a phase text: "Loading..." up to 33%, "Downloading..."
// up to 67%, "Please wait..." above. A full bar shows "0%" for one frame and starts again.
class loadingtext : public Behaviour {
public:
    float speed = 200.0f; // editor: fill per second (the scenes use 0.5)
    Ref<Text> text;       // editor: the percentage label
    Ref<Text> textNormal; // editor: the phase label

    static void declare(TypeBuilder<loadingtext>& t);

    void start() override;
    void update() override;

private:
    Ref<RectTransform> rect_;
    Ref<Image> image_;
};

} // namespace toni
