#pragma once

#include <string>
#include <string_view>

namespace toni {

// The assets folder: $TONI_ASSETS when set, else the one this build was configured with.
const std::string& assets_dir();
void set_assets_dir(std::string dir);
std::string asset_path(std::string_view relative);

} // namespace toni
