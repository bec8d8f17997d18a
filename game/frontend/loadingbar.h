#pragma once

#include "game/frontend/filling_bar.h"

namespace toni {

// The plain loading bar.
class loadingbar : public FillingBar<loadingbar> {};

} // namespace toni
