#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace toni {

class CarBody;

// Drives the CarBody on the same object round a circuit each physics tick: the children of
// `circuit`, in child order, are the waypoints of a closed loop. It starts towards the waypoint
// after the nearest one, steers at its target, slows for sharp corners and takes the next
// waypoint once within reach.
//
// With no circuit (or an empty one), while `driving` is off and while `hand_brake_now` is set
// it commands steering 0, throttle 0, full foot brake and full hand brake: the car stands
// braked. Disabled, it commands nothing.
class AiDriving : public Behaviour {
public:
    Ref<SceneObject> circuit;    // "circuit": the waypoints' parent; none: stand braked
    float cruise_speed = 8.0f;   // "cruise_speed", m/s on straight road
    float reach_distance = 6.0f; // "reach_distance", metres: a waypoint this near is passed
    bool driving = true;         // "driving"
    bool hand_brake_now = false; // "hand_brake_now": hold the car braked for good

    AiDriving() = default;

    static void declare(TypeBuilder<AiDriving>& type);

    void fixed_update() override;

    // The waypoint it drives at; -1 before the first tick on a circuit.
    int target_index() const { return target_; }

private:
    // The child index after the waypoint nearest the car.
    int first_target(const SceneObject& waypoints) const;

    int target_ = -1;
};

} // namespace toni
