#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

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

inline bool is_plus_zero(float v) {
    return v == 0.0f && !std::signbit(v);
}

// A turn of exactly +0 degrees is the identity to the bit, without its sine and cosine: most
// turns are about one axis only.
inline Quat axis_turn(float deg, const Vec3& axis) {
    if (is_plus_zero(deg)) return k_identity;
    return glm::angleAxis(deg * k_deg_to_rad, axis);
}
// euler(0, y_deg, 0) to the bit: a turn about y alone, a walker's.
inline Quat euler_y(float y_deg) {
    // Three identities multiplied give the identity to the bit.
    if (is_plus_zero(y_deg)) return k_identity;
    const Quat qy = glm::angleAxis(y_deg * k_deg_to_rad, Vec3(0, 1, 0));
    // Multiplied by the two identities, qy would come out with its x and z made +0 and w and y
    // unchanged, as long as those are finite and not zero.
    if (std::isfinite(qy.w) && std::isfinite(qy.y) && qy.w != 0.0f && qy.y != 0.0f)
        return Quat(qy.w, 0.0f, qy.y, 0.0f);
    return qy * k_identity * k_identity;
}
// Euler angles in degrees, applied about z, then x, then y.
inline Quat euler(float x_deg, float y_deg, float z_deg) {
    if (is_plus_zero(x_deg) && is_plus_zero(z_deg)) return euler_y(y_deg);
    const Quat qy = axis_turn(y_deg, Vec3(0, 1, 0));
    const Quat qx = axis_turn(x_deg, Vec3(1, 0, 0));
    const Quat qz = axis_turn(z_deg, Vec3(0, 0, 1));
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
