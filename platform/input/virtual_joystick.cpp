/*
 * Turns a finger's place on the screen into a deflection, and a deflection into the knob's place.
 * Enabling the joystick registers it with the world's input system, and disabling removes it. Both
 * conversions take their radius from one helper, so the knob's travel matches the finger's reach.
 */
#include "platform/input/virtual_joystick.h"

#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace toni {

void VirtualJoystick::declare(TypeBuilder<VirtualJoystick>& type) {
    type.field("radius", &VirtualJoystick::radius)
        .field("knob", &VirtualJoystick::knob)
        .operation("register_virtual_axes", &VirtualJoystick::register_virtual_axes);
}

void VirtualJoystick::on_enable() {
    system_ = world().system<InputSystem>();
    if (system_) system_->add_joystick(*this);
}

void VirtualJoystick::on_disable() {
    if (system_) system_->remove_joystick(*this);
    system_ = nullptr;
}

void VirtualJoystick::register_virtual_axes() {
    if (InputSystem* s = system_ ? system_ : world().system<InputSystem>()) s->use_joystick_axes();
}

namespace {

float radius_in_pixels(float radius, const ScreenRect& rect, float scale) {
    const Vec2 size = rect.size();
    return radius > 0.0f ? radius * scale : 0.5f * std::min(size.x, size.y);
}

} // namespace

Vec2 VirtualJoystick::deflection_at(Vec2 point, const ScreenRect& rect, float scale) const {
    Vec2 corners[4];
    rect.corners(corners);
    Vec2 offset = point - 0.5f * (corners[0] + corners[2]);
    if (rect.rotation != 0.0f) { // into the joystick's own frame
        // Turns the offset back by the rotation: at 90 degrees, (0, 10) becomes (10, 0).
        const float a = -rect.rotation * k_deg_to_rad;
        offset = Vec2(offset.x * std::cos(a) - offset.y * std::sin(a),
                      offset.x * std::sin(a) + offset.y * std::cos(a));
    }
    const float r = radius_in_pixels(radius, rect, scale);
    if (!(r > 0.0f)) return Vec2(0.0f);
    const Vec2 d = offset / r;
    const float length = glm::length(d);
    // With r at 50, an offset of (60, 80) gives (1.2, 1.6), of length 2, which is cut to (0.6,
    // 0.8).
    return length > 1.0f ? d / length : d;
}

void VirtualJoystick::show(Vec2 deflection, const ScreenRect& rect, float scale) {
    SceneObject* k = knob.get();
    RectTransform* knob_rect = k ? k->get_component<RectTransform>() : nullptr;
    if (!knob_rect || !(scale > 0.0f)) return;
    // Back from pixels to canvas units: with radius 0, a 300-pixel square at scale 2 gives 150 / 2
    // = 75 units of travel.
    knob_rect->set_anchored_position(deflection * (radius_in_pixels(radius, rect, scale) / scale));
}

} // namespace toni
