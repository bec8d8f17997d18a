#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <memory>
#include <vector>

namespace toni {

class Rigidbody;
class VehicleSystem;

// What a driver (the player's controls or the AI) asks of a car, held until the next command.
struct CarCommand {
    float steering = 0.0f;   // -1 (full left) .. 1 (full right)
    float throttle = 0.0f;   // 0..1
    float foot_brake = 0.0f; // -1 (full) .. 0; reverses a car that stands still
    float hand_brake = 0.0f; // 0..1; any hand brake cuts the engine and brakes every wheel
};

// A car: a raycast vehicle on the dynamic Rigidbody of the same object (its body collider sets
// the shape). Four wheels, rear-wheel drive, front-wheel steering. The wheels' springs follow rays
// cast down through the world's physics queries on `ground_mask`; the vehicle is stepped right
// after each physics step. Wheel geometry is in the car object's frame, whose origin sits at road
// level when the car rests.
class CarBody : public Component {
public:
    float engine_force = 3000.0f;       // newtons on each driven wheel at full throttle
    float reverse_force = 1500.0f;      // newtons on each driven wheel at full foot brake, standing
    float brake_force = 2000.0f;        // newtons on each wheel at full foot brake
    float hand_brake_force = 4000.0f;   // newtons on each wheel at full hand brake
    float top_speed = 25.0f;            // m/s; the engine gives nothing beyond it
    float max_steer_angle = 30.0f;      // degrees of the front wheels at full steering
    float half_track = 0.85f;           // metres from the centre line to each wheel
    float front_axle = 1.3f;            // metres ahead of the origin (along +z)
    float rear_axle = -1.3f;            // metres ahead of the origin (negative: behind)
    float mount_height = 0.55f;         // metres: where the springs hang from, above the origin
    float wheel_radius = 0.35f;         // metres
    float suspension_rest = 0.3f;       // metres of spring below the mount
    float suspension_stiffness = 20.0f; // per kilogram of car: newtons per metre / mass
    float wheel_grip = 2.0f;            // tyre friction slip (higher: less sliding)
    LayerMask ground_mask; // what the wheels roll on: "Default", "ground" and "buildings"
    std::vector<Ref<SceneObject>> wheels; // optional: front left, front right, rear left, rear
                                          // right models, placed on their wheels each step

    CarBody();
    ~CarBody() override;

    static void declare(TypeBuilder<CarBody>& type);

    void move(const CarCommand& command) { command_ = command; }
    // The classic four-value form: steering -1..1, throttle 0..1, foot brake -1..0, hand 0..1.
    void move(float steering, float throttle, float foot_brake, float hand_brake) {
        move(CarCommand{steering, throttle, foot_brake, hand_brake});
    }
    const CarCommand& command() const { return command_; }

    // Read-outs of the last step (zero before the vehicle is built).
    float speed() const { return speed_; }                 // m/s, any direction
    float forward_speed() const { return forward_speed_; } // m/s along the car's forward axis
    bool built() const;
    int wheels_on_ground() const;

    // One vehicle step of dt seconds, right after a physics step (VehicleSystem).
    void step(float dt);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class VehicleSystem;
    struct Rig;

    bool build();

    CarCommand command_;
    std::unique_ptr<Rig> rig_;
    VehicleSystem* system_ = nullptr;
    size_t index_ = 0; // in the system's list
    float speed_ = 0.0f;
    float forward_speed_ = 0.0f;
};

} // namespace toni
