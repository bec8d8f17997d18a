#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

// Buttons that bring a hidden player figure and a hidden gate into the scene.
class GameLoaderScript : public Behaviour {
public:
    Ref<SceneObject> Toni; // editor: the player figure, inactive at load
    Ref<SceneObject> Gate; // editor: a gate, inactive at load

    static void declare(TypeBuilder<GameLoaderScript>& t);

    void Load_Toni() { Toni->set_active(true); }
    void Load_Gate() { Gate->set_active(true); }
};

} // namespace toni
