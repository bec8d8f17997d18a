#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace toni {

class InputSystem;
struct ScreenRect;

// The on-screen joystick, on a UI element (RectTransform). While a finger rests on it, the
// input system's pressed flag joystick_moved is set and the joystick gives the axes
// "Horizontal" and "Vertical" from the finger's offset from the element's centre over the
// radius, kept within the unit circle. Lifting the finger, or hiding or disabling the joystick,
// lets go: the flag clears and the deflection returns to 0.
class VirtualJoystick : public Component {
public:
    float radius = 0.0f;   // "radius", canvas units from the centre to full deflection; 0: half
                           // the element's smaller side
    Ref<SceneObject> knob; // "knob", optional: a UI element under this one moved to show the
                           // deflection (anchored at the centre)

    VirtualJoystick() = default;

    static void declare(TypeBuilder<VirtualJoystick>& type);

    // Makes this joystick the source of "Horizontal" and "Vertical" again (after other controls
    // fed them), at its present deflection.
    void register_virtual_axes();

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class InputSystem;

    // Where a finger at `point` deflects the joystick drawn at `rect`, `scale` pixels a unit.
    Vec2 deflection_at(Vec2 point, const ScreenRect& rect, float scale) const;
    // Moves the knob to show the deflection.
    void show(Vec2 deflection, const ScreenRect& rect, float scale);

    InputSystem* system_ = nullptr; // while enabled and active
};

} // namespace toni
