#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

// A panel that one button opens and another closes.
class AboutScript : public Behaviour {
public:
    Ref<SceneObject> panel; // editor

    static void declare(TypeBuilder<AboutScript>& t);

    void open_action() { panel->set_active(true); }
    void close_action() { panel->set_active(false); }
};

} // namespace toni
