#pragma once

#include "platform/core/scene_object.h"
#include "platform/vehicles/car_body.h"
#include "tests/support/test_world.h"

namespace toni::testing {

// A test world with the runtime's services, a flat static ground (top at y = 0, layer ground)
// and helpers to make cars and circuits.
class VehicleWorld : public TestWorld {
protected:
    VehicleWorld();
    ~VehicleWorld() override;

    // A car at rest height on the ground: body collider on layer vehicles, 800 kg body, CarBody,
    // AiDriving with no circuit (held braked), PlayerDriving disabled, an engine sound.
    SceneObject& car(const std::string& name, const Vec3& position, float yaw_degrees = 0.0f);
    // Waypoints under one parent, in order.
    SceneObject& circuit(const std::vector<Vec3>& points);

    static float yaw_of(const SceneObject& o); // degrees, 0 along +z, clockwise positive
};

} // namespace toni::testing
