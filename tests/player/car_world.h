#pragma once

#include "game/player/person_in_car.h"
#include "game/player/player_behaviour.h"
#include "game/player/toni_animation.h"
#include "platform/core/scene_object.h"
#include "tests/support/test_world.h"

namespace toni::testing {

// A street with a navmesh, the player "Toni" (sequencer, actions, gun child 2, camera child 9),
// the walking, joystick and driving controls, a parking point far away, and helpers to make
// cars laid out as the game's car template (driver child 6, entrance 7, camera 8).
class CarWorld : public TestWorld {
protected:
    CarWorld();
    ~CarWorld() override;

    // A car standing at `position` facing `yaw` degrees, braked by its AI (no circuit).
    SceneObject& car(const std::string& name, const Vec3& position, float yaw = 0.0f);
    // One frame in whose update `action` runs, as a button's would.
    void act(std::function<void()> action);
    // Frames until the game time has reached `t` seconds.
    void run_until(double t);

    SceneObject* player = nullptr;
    player_behaviour* actions = nullptr;
    toni_animation* toni = nullptr;
    SceneObject* walk_ui = nullptr;
    SceneObject* analog_ui = nullptr;
    SceneObject* car_ui = nullptr;
    SceneObject* parking = nullptr;
};

} // namespace toni::testing
