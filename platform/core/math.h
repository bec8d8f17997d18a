#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace toni {

// World axes: +y up, +z forward, +x right. A positive turn about +y takes +z towards +x
// (clockwise seen from above).
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4; // r, g, b, a in 0..1

inline constexpr float k_deg_to_rad = 0.017453292519943295f;
inline constexpr float k_rad_to_deg = 57.29577951308232f;

inline const Quat k_identity{1.0f, 0.0f, 0.0f, 0.0f};

// Euler angles in degrees, applied about z, then x, then y.
inline Quat euler(float x_deg, float y_deg, float z_deg) {
    const Quat qx = glm::angleAxis(x_deg * k_deg_to_rad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(y_deg * k_deg_to_rad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(z_deg * k_deg_to_rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}
inline Quat euler(const Vec3& deg) {
    return euler(deg.x, deg.y, deg.z);
}

// The inverse of euler(): angles in degrees, each in [0, 360).
Vec3 euler_angles(const Quat& q);

inline Vec3 forward_of(const Quat& q) {
    return q * Vec3(0, 0, 1);
}
inline Vec3 right_of(const Quat& q) {
    return q * Vec3(1, 0, 0);
}
inline Vec3 up_of(const Quat& q) {
    return q * Vec3(0, 1, 0);
}

} // namespace toni
