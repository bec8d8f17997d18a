/*
 * Holds one process-wide assets path, which asset_path() prefixes to relative names.
 */
#include "platform/core/assets.h"

#include <cstdlib>

namespace toni {
namespace {
std::string& dir() {
    // Runs on first use only; later changes to the environment have no effect.
    static std::string d = [] {
        const char* env = std::getenv("TONI_ASSETS");
        return std::string(env && *env ? env : TONI_ASSETS_DIR);
    }();
    return d;
}
} // namespace

const std::string& assets_dir() {
    return dir();
}
void set_assets_dir(std::string d) {
    dir() = std::move(d);
}
std::string asset_path(std::string_view relative) {
    return dir() + "/" + std::string(relative);
}

} // namespace toni
