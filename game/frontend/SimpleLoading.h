#pragma once

#include "game/frontend/spinner.h"

namespace toni {

// The loading spinner that turns clockwise.
class SimpleLoading : public Spinner<SimpleLoading, SpinDirection::clockwise> {};

} // namespace toni
