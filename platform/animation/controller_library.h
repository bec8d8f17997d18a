#pragma once

#include "platform/animation/animator_controller.h"

#include <map>
#include <memory>
#include <string>

namespace toni {

// Every controller the program has loaded, by name: each file is read once and the controller
// shared by all animators that name it. A file that failed keeps failing with the same error
// without being read again.
class ControllerLibrary {
public:
    static ControllerLibrary& shared();

    // The controller of assets/animators/<name>.json. Throws AnimatorControllerError when the
    // name is not a plain file name or the file cannot be used.
    std::shared_ptr<const AnimatorController> get(const std::string& name);
    // A controller made in code, under a name animators can give.
    void add(const std::string& name, std::shared_ptr<const AnimatorController> controller);
    // Forgets everything (tests that change the assets folder).
    void clear();

private:
    std::map<std::string, std::shared_ptr<const AnimatorController>> loaded_;
    std::map<std::string, AnimatorControllerError> failed_;
};

} // namespace toni
