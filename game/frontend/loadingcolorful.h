#pragma once

#include "game/frontend/filling_bar.h"

namespace toni {

// The colourful loading bar.
class loadingcolorful : public FillingBar<loadingcolorful> {};

} // namespace toni
