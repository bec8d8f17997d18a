/*
 * Builds the world the vehicle tests run in: services, a static ground box, and helpers for cars
 * and circuits. Each object is put together detached and adopted by the world only once its
 * components or children are in place.
 */
#include "tests/vehicles/vehicle_world.h"

#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"
#include "platform/vehicles/car_engine_sound.h"
#include "tests/support/car_fixture.h"

#include <cmath>

namespace toni::testing {

constexpr int k_ground_layer = 8;
constexpr int k_vehicles_layer = 13;

VehicleWorld::VehicleWorld() {
    register_platform_types();
    install_services(world);
    auto& ground = world.create_detached("ground", nullptr);
    ground.set_layer(k_ground_layer);
    // The box is 1 thick and centred at -0.5, so its top lies at -0.5 + 0.5 = 0.
    ground.set_position({0, -0.5f, 0});
    ground.add_component<BoxCollider>().size = {400, 1, 400};
    world.adopt(ground);
}

VehicleWorld::~VehicleWorld() {
    // A test may have pointed the gate at its own local variable, which must not be read by the
    // next test.
    engine_sound_gate = nullptr;
}

SceneObject& VehicleWorld::car(const std::string& name, const Vec3& position, float yaw_degrees) {
    auto& o = detached_car(world, name, position, yaw_degrees, k_vehicles_layer);
    auto& source = o.add_component<AudioSource>();
    source.set_clip("engine_loop");
    source.set_loop(true);
    o.add_component<CarEngineSound>();
    world.adopt(o);
    return o;
}

SceneObject& VehicleWorld::circuit(const std::vector<Vec3>& points) {
    auto& parent = world.create_detached("circuit", nullptr);
    for (size_t i = 0; i < points.size(); ++i) {
        auto& p = world.create_detached("wp" + std::to_string(i), &parent);
        p.set_position(points[i]);
    }
    world.adopt(parent);
    return parent;
}

float VehicleWorld::yaw_of(const SceneObject& o) {
    // Taking x before z puts zero along +z: a forward of (1, 0, 0) gives 90 degrees. Results lie
    // within -180 to 180.
    const Vec3 f = o.forward();
    return std::atan2(f.x, f.z) * k_rad_to_deg;
}

} // namespace toni::testing
