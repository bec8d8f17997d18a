/*
 * Flips a subtree's layout when the UI's reading direction changes, and once on waking if needed.
 */
#include "platform/ui/right_to_left_mirror.h"

#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace toni {

void RightToLeftMirror::declare(TypeBuilder<RightToLeftMirror>&) {}

void RightToLeftMirror::on_awake() {
    if (auto* ui = world().system<UiSystem>()) follow(ui->right_to_left());
}

void RightToLeftMirror::follow(bool right_to_left) {
    // A second flip would undo the first, so repeated calls for one direction stop here.
    if (mirrored_ == right_to_left) return;
    mirror_horizontally(object());
    mirrored_ = right_to_left;
}

} // namespace toni
