#pragma once

#include "game/frontend/spinner.h"

namespace toni {

// The loading spinner that turns counter-clockwise.
class rotatetotate : public Spinner<rotatetotate, SpinDirection::counter_clockwise> {};

} // namespace toni
