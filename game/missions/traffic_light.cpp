/*
 * Works out the lit lamp from game time alone and switches three child objects to match. start
 * finds the lamps and then runs update, which calls show only when the phase differs from the one
 * on display.
 */
#include "game/missions/traffic_light.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <cmath>

namespace toni {

namespace {

constexpr const char* k_lamp_names[] = {"green", "amber", "red"}; // in Phase's order

} // namespace

void TrafficLight::declare(TypeBuilder<TrafficLight>& type) {
    type.field("green", &TrafficLight::green)
        .field("amber", &TrafficLight::amber)
        .field("red", &TrafficLight::red)
        .field("offset", &TrafficLight::offset);
}

TrafficLight::Phase TrafficLight::phase_at(double seconds) const {
    const double cycle = double(green) + amber + red;
    if (!(cycle > 0)) return Phase::red;
    // The second fmod brings a negative remainder into the cycle: with a cycle of 20, offset -3 at
    // time 0 gives -3, then 17, which is red by default.
    const double t = std::fmod(std::fmod(seconds + offset, cycle) + cycle, cycle);
    if (t < green) return Phase::green;
    if (t < double(green) + amber) return Phase::amber;
    return Phase::red;
}

void TrafficLight::start() {
    for (int k = 0; k < 3; ++k) {
        lamps_[k] = object().find_child(k_lamp_names[k]);
        if (!lamps_[k])
            log_error(object().name() + ": traffic light without a \"" + k_lamp_names[k] +
                      "\" lamp");
    }
    update();
}

void TrafficLight::update() {
    const Phase phase = phase_at(world().time_seconds());
    // shown_ begins as green, so without shown_once_ a light starting in green would not set its
    // lamps.
    if (!shown_once_ || phase != shown_) show(phase);
}

void TrafficLight::show(Phase phase) {
    for (int k = 0; k < 3; ++k)
        if (lamps_[k]) lamps_[k]->set_active(k == static_cast<int>(phase));
    shown_ = phase;
    shown_once_ = true;
}

} // namespace toni
