/*
 * Looks a name up among the loaded controllers, then among the remembered failures, and only then
 * reads the file. Either outcome is stored, so the next lookup ends in one of the two maps.
 */
#include "platform/animation/controller_library.h"

#include "platform/core/assets.h"

#include <utility>

namespace toni {

ControllerLibrary& ControllerLibrary::shared() {
    static ControllerLibrary library;
    return library;
}

std::shared_ptr<const AnimatorController> ControllerLibrary::get(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    if (auto it = failed_.find(name); it != failed_.end()) throw it->second;

    const std::string path = asset_path("animators/" + name + ".json");
    try {
        // Tested inside the try, so a rejected name such as "a/b" is remembered in failed_ just
        // like a file that would not load.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.')
            throw AnimatorControllerError(path, "controller name",
                                          "\"" + name + "\" is not a plain file name");
        auto controller =
            std::make_shared<const AnimatorController>(load_animator_controller(path));
        loaded_.emplace(name, controller);
        return controller;
    } catch (const AnimatorControllerError& e) {
        failed_.emplace(name, e);
        throw;
    }
}

void ControllerLibrary::add(const std::string& name,
                            std::shared_ptr<const AnimatorController> controller) {
    // Drops an earlier failure, so the name stands in one map only.
    failed_.erase(name);
    loaded_[name] = std::move(controller);
}

void ControllerLibrary::clear() {
    loaded_.clear();
    failed_.clear();
}

} // namespace toni
