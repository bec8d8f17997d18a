#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace toni {

namespace {
float wrap_degrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
} // namespace

Vec3 euler_angles(const Quat& q) {
    // Rotation matrix columns of R = Ry * Rx * Rz; pitch comes from the forward axis' height.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sin_x = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sin_x);
    float y, z;
    if (std::abs(sin_x) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap_degrees(x * k_rad_to_deg), wrap_degrees(y * k_rad_to_deg),
            wrap_degrees(z * k_rad_to_deg)};
}

} // namespace toni
