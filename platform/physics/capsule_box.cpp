#include "platform/physics/capsule_box.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace toni {
namespace {

// The segment's parameter (0..1) whose point comes closest to the box.
float closest_parameter(const Vec3& a, const Vec3& d, const Vec3& e) {
    std::array<float, 8> breaks{};
    int n = 0;
    breaks[n++] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) continue;
        for (const float side : {-e[i], e[i]}) {
            const float t = (side - a[i]) / d[i];
            if (t > 0.0f && t < 1.0f) breaks[n++] = t;
        }
    }
    breaks[n++] = 1.0f;
    std::sort(breaks.begin(), breaks.begin() + n);

    float best_t = 0.0f, best = INFINITY;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = breaks[k], t1 = breaks[k + 1];
        const float mid = 0.5f * (t0 + t1);
        // On this piece each axis is below, inside or above the box throughout.
        float qa = 0.0f, qb = 0.0f, qc = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float v = a[i] + mid * d[i];
            float c = 0.0f;
            if (v > e[i])
                c = a[i] - e[i];
            else if (v < -e[i])
                c = a[i] + e[i];
            else
                continue;
            qa += d[i] * d[i];
            qb += 2.0f * c * d[i];
            qc += c * c;
        }
        const float t = qa > 0.0f ? std::clamp(-qb / (2.0f * qa), t0, t1) : t0;
        const float g = (qa * t + qb) * t + qc;
        if (g < best) best = g, best_t = t;
    }
    return best_t;
}

} // namespace

std::optional<CapsuleBoxContact> capsule_box_contact(const Vec3& a, const Vec3& b, float radius,
                                                     const Vec3& half_extents, float max_distance) {
    const Vec3& e = half_extents;
    const Vec3 d = b - a;
    const Vec3 p = a + closest_parameter(a, d, e) * d;
    const Vec3 q = glm::clamp(p, -e, e);
    const float gap = glm::length(p - q);
    CapsuleBoxContact c;
    if (gap > 0.0f) {
        c.point_on_box = q;
        c.normal = (p - q) / gap;
        c.distance = gap - radius;
    } else {
        // The segment enters the box: out through the face that takes the shortest push to
        // clear both of its ends.
        float depth = INFINITY;
        int axis = 0;
        float side = 1.0f;
        for (int i = 0; i < 3; ++i)
            for (const float s : {-1.0f, 1.0f}) {
                const float need = e[i] - std::min(s * a[i], s * b[i]);
                if (need < depth) depth = need, axis = i, side = s;
            }
        // The deeper end; the middle when the segment lies level with the face.
        const float ends = side * (a[axis] - b[axis]);
        const Vec3 deepest = std::abs(ends) < 1e-6f ? 0.5f * (a + b) : ends < 0.0f ? a : b;
        c.point_on_box = glm::clamp(deepest, -e, e);
        c.point_on_box[axis] = side * e[axis];
        c.normal = Vec3(0.0f);
        c.normal[axis] = side;
        c.distance = -depth - radius;
    }
    if (c.distance > max_distance) return std::nullopt;
    return c;
}

} // namespace toni
