#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/rect_transform.h"

namespace toni {

// A loading spinner turning clockwise at rotateSpeed in game time.
class SimpleLoading : public Behaviour {
public:
    float rotateSpeed = 200.0f; // editor: degrees per second

    static void declare(TypeBuilder<SimpleLoading>& t);

    void start() override;
    void update() override;

private:
    Ref<RectTransform> rect_;
};

} // namespace toni
