/*
 * Steers a car round a loop of waypoints, with one decision per physics tick. Each tick advances
 * the target if it is near enough, turns the direction to it into an angle, and sets steering and
 * speed from that angle. target_ is carried between ticks and survives a stop, so the car resumes
 * towards the same waypoint.
 */
#include "platform/vehicles/ai_driving.h"

#include "platform/vehicles/car_body.h"

#include <algorithm>
#include <cmath>

namespace toni {
namespace {
// The share of cruise speed kept in the sharpest corner.
constexpr float k_corner_speed_floor = 0.35f;
} // namespace

void AiDriving::declare(TypeBuilder<AiDriving>& type) {
    type.field("circuit", &AiDriving::circuit)
        .field("cruise_speed", &AiDriving::cruise_speed)
        .field("reach_distance", &AiDriving::reach_distance)
        .field("driving", &AiDriving::driving)
        .field("hand_brake_now", &AiDriving::hand_brake_now);
}

// Needs at least one child, or the modulo divides by zero; fixed_update checks this first.
// Distance ignores height. With 5 waypoints and the nearest at index 4, the result is 0.
int AiDriving::first_target(const SceneObject& waypoints) const {
    const Vec3 here = object().position();
    int nearest = 0;
    float best = INFINITY;
    for (int i = 0; i < waypoints.child_count(); ++i) {
        const Vec3 d = waypoints.child(i)->position() - here;
        const float dist = d.x * d.x + d.z * d.z;
        if (dist < best) {
            best = dist;
            nearest = i;
        }
    }
    return (nearest + 1) % waypoints.child_count();
}

void AiDriving::fixed_update() {
    CarBody* car = object().get_component<CarBody>();
    if (!car) return;
    const SceneObject* waypoints = circuit.get();
    if (hand_brake_now || !driving || !waypoints || waypoints->child_count() == 0) {
        car->move(0.0f, 0.0f, -1.0f, 1.0f);
        return;
    }
    const int count = waypoints->child_count();
    // Also picks afresh when waypoints were removed and target_ is now past the end.
    if (target_ < 0 || target_ >= count) target_ = first_target(*waypoints);
    const Vec3 here = object().position();
    Vec3 to_target = waypoints->child(target_)->position() - here;
    to_target.y = 0.0f;
    if (glm::length(to_target) < reach_distance) {
        target_ = (target_ + 1) % count;
        to_target = waypoints->child(target_)->position() - here;
        to_target.y = 0.0f;
    }
    // Signed angle from the car's heading to the target, positive to the right (clockwise).
    const Vec3 forward = object().forward();
    const float heading = std::atan2(forward.x, forward.z);
    const float bearing = std::atan2(to_target.x, to_target.z);
    // Heading 170 and bearing -170 differ by -340, which wraps to a right turn of 20.
    float angle = (bearing - heading) * k_rad_to_deg;
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;

    const float steer = std::clamp(angle / std::max(car->max_steer_angle, 1.0f), -1.0f, 1.0f);
    // At 45 degrees off, half of cruise speed is wanted; from 65 degrees on, the floor applies.
    const float corner = std::max(k_corner_speed_floor, 1.0f - std::abs(angle) / 90.0f);
    const float wanted = cruise_speed * corner;
    const float speed = car->forward_speed();
    // From wanted up to 1 m/s above it the car coasts, so small changes do not flip it between
    // throttle and brake. With 8 wanted, a speed of 7 gives throttle 0.5 and 11 gives brake 0.75.
    if (speed < wanted)
        car->move(steer, std::clamp((wanted - speed) / 2.0f, 0.2f, 1.0f), 0.0f, 0.0f);
    else if (speed > wanted + 1.0f)
        car->move(steer, 0.0f, -std::clamp((speed - wanted) / 4.0f, 0.1f, 1.0f), 0.0f);
    else
        car->move(steer, 0.0f, 0.0f, 0.0f);
}

} // namespace toni
