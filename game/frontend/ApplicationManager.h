#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

// The quit button.
class ApplicationManager : public Behaviour {
public:
    static void declare(TypeBuilder<ApplicationManager>& t);

    void Quit(); // the program ends after this frame
};

} // namespace toni
