/*
 * Adds up game time in currentvalue and shows just its whole part, so the picture jumps between
 * fixed poses.
 */
#include "game/frontend/simplerotate.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <cmath>

namespace toni {
namespace {

constexpr float k_step_degrees = -72.0f; // clockwise

} // namespace

void simplerotate::declare(TypeBuilder<simplerotate>& t) {
    t.field("rotateSpeed", &simplerotate::rotateSpeed);
}

void simplerotate::start() {
    rect_ = object().get_component<RectTransform>();
}

void simplerotate::update() {
    currentvalue += world().delta_time() * rotateSpeed;
    // At 2.9 the count truncates to 2, giving -144 degrees, set outright rather than added.
    rect_->set_rotation(std::trunc(currentvalue) * k_step_degrees);
}

} // namespace toni
