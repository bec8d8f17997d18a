#pragma once

namespace toni {

// Makes the on-screen controls known to scene files: VirtualJoystick and TouchButton.
void register_input_types();

} // namespace toni
