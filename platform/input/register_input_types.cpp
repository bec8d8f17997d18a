/*
 * Adds the two on-screen control types to the one shared registry, each under its own class name.
 */
#include "platform/input/register_input_types.h"

#include "platform/core/registry.h"
#include "platform/input/touch_button.h"
#include "platform/input/virtual_joystick.h"

namespace toni {

void register_input_types() {
    Registry& r = Registry::shared();
    r.add<VirtualJoystick>("VirtualJoystick");
    r.add<TouchButton>("TouchButton");
}

} // namespace toni
