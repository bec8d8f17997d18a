#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace toni {

// The car test scene's button: holds the car, shows the driving controls and hands the car to
// the player. Sits on the car beside its stopper and driving behaviours.
class testSCENEB : public Behaviour {
public:
    Ref<SceneObject> car_panel; // the driving controls

    static void declare(TypeBuilder<testSCENEB>& t);

    void test_now();
};

} // namespace toni
