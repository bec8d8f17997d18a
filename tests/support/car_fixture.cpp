/*
 * Assembles a drivable test car from the engine's own components and hands back a reference to it,
 * still detached.
 */
#include "tests/support/car_fixture.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/player_driving.h"

namespace toni::testing {

SceneObject& detached_car(World& world, const std::string& name, const Vec3& position,
                          float yaw_degrees, int layer) {
    auto& o = world.create_detached(name, nullptr);
    o.set_layer(layer);
    o.set_position(position);
    o.set_rotation(euler(0, yaw_degrees, 0));
    auto& box = o.add_component<BoxCollider>();
    box.size = {1.8f, 1.0f, 4.2f};
    // With a height of 1 and its centre at 0.95, the box reaches from 0.45 to 1.45 above the
    // object's origin, leaving a gap below it.
    box.center = {0, 0.95f, 0};
    o.add_component<Rigidbody>().mass = 800.0f;
    o.add_component<CarBody>();
    o.add_component<AiDriving>();
    o.add_component<PlayerDriving>().set_enabled(false);
    return o;
}

} // namespace toni::testing
