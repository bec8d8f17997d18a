#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace toni {

// Marks a piece of UI laid out for reading from the left (a grid of numbered buttons) that is
// laid out left for right while the UI reads right to left. The UI system keeps it on the side
// the UI reads from as the direction changes, and as scenes load.
class RightToLeftMirror : public Component {
public:
    static void declare(TypeBuilder<RightToLeftMirror>& type);

    // Mirrors the object's layout (mirror_horizontally) unless it is laid out that way already.
    void follow(bool right_to_left);
    bool mirrored() const { return mirrored_; }

protected:
    void on_awake() override;

private:
    bool mirrored_ = false;
};

} // namespace toni
