#include "platform/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace toni {

namespace {

constexpr float k_min_size = 1e-4f; // metres
float positive(float v) {
    return std::max(std::abs(v), k_min_size);
}

// Where a ray (unit direction) from outside a sphere enters it.
bool ray_sphere(const Vec3& origin, const Vec3& direction, const Vec3& center, float radius,
                float& t) {
    const Vec3 m = origin - center;
    const float b = glm::dot(m, direction);
    if (b > 0.0f) return false; // going away
    // The squared distance of the line from the centre, taken from the nearest point itself:
    // b² - |m|² would lose the answer to rounding when the ray starts far away.
    const Vec3 nearest = m - b * direction;
    const float disc = radius * radius - glm::dot(nearest, nearest);
    if (disc < 0.0f) return false;
    t = std::max(-b - std::sqrt(disc), 0.0f);
    return true;
}

// Where a ray (unit direction) from outside a capsule along y, centred at the origin, enters
// it; `normal` is the surface's there, left as it is unless `with_normal`.
template <bool with_normal = true>
bool ray_capsule(const Vec3& origin, const Vec3& direction, float half_segment, float radius,
                 float& t, Vec3& normal) {
    const float r2 = radius * radius;
    float cap_y;
    if (beside_axis(origin, radius)) {
        // Outside the endless cylinder: its side first.
        const float a = direction.x * direction.x + direction.z * direction.z;
        if (!(a > 0.0f)) return false;
        const float s = -(origin.x * direction.x + origin.z * direction.z) / a;
        if (s < 0.0f) return false; // going away
        const float px = origin.x + s * direction.x;
        const float pz = origin.z + s * direction.z;
        const float disc = r2 - (px * px + pz * pz);
        if (disc < 0.0f) return false;
        const float side = std::max(s - std::sqrt(disc / a), 0.0f);
        const float y = origin.y + side * direction.y;
        if (std::abs(y) <= half_segment) {
            t = side;
            if constexpr (with_normal)
                normal = glm::normalize(
                    Vec3(origin.x + side * direction.x, 0.0f, origin.z + side * direction.z));
            return true;
        }
        cap_y = y > 0.0f ? half_segment : -half_segment;
    } else {
        if (std::abs(origin.y) <= half_segment) return false; // inside
        cap_y = origin.y > 0.0f ? half_segment : -half_segment;
    }
    // Inside the cylinder beyond a cap's centre: only that cap can be met.
    const Vec3 cap(0.0f, cap_y, 0.0f);
    if (!ray_sphere(origin, direction, cap, radius, t)) return false;
    if constexpr (with_normal) normal = glm::normalize(origin + direction * t - cap);
    return true;
}

// Where a ray (unit direction) enters the box [-half, half] within max_distance, and through
// which axis' face. A ray starting inside gives 0; one leaving from the surface misses.
bool ray_box(const Vec3& origin, const Vec3& direction, const Vec3& half, float max_distance,
             float& t, int& axis) {
    float near = -std::numeric_limits<float>::infinity();
    float far = std::numeric_limits<float>::infinity();
    axis = 0;
    for (int i = 0; i < 3; ++i) {
        if (direction[i] == 0.0f) {
            if (origin[i] < -half[i] || origin[i] > half[i]) return false;
            continue;
        }
        const float inv = 1.0f / direction[i];
        float t0 = (-half[i] - origin[i]) * inv;
        float t1 = (half[i] - origin[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > near) {
            near = t0;
            axis = i;
        }
        far = std::min(far, t1);
    }
    if (near > far || far <= 0.0f || near > max_distance) return false;
    t = std::max(near, 0.0f);
    return true;
}

Vec3 face_normal(const Vec3& direction, int axis) {
    Vec3 n(0.0f);
    n[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    return n;
}

// A sphere swept against a box: the ray against the box grown by the radius with rounded edges
// and corners. Entering the grown box's flat part is the answer; entering near an edge or a
// corner, the answer is on the capsules along the edges there.
bool sweep_box(const Vec3& origin, const Vec3& direction, const Vec3& half, float radius,
               float max_distance, float& t, int& axis) {
    float entry;
    if (!ray_box(origin, direction, half + radius, max_distance, entry, axis)) return false;
    const Vec3 p = origin + direction * entry;
    Vec3 side(0.0f);
    int outside = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < -half[i] || p[i] > half[i]) {
            side[i] = p[i] > 0.0f ? 1.0f : -1.0f;
            ++outside;
        }
    }
    if (outside <= 1) {
        t = entry;
        return true;
    }
    bool found = false;
    float best = max_distance;
    for (int k = 0; k < 3; ++k) {
        if (outside == 2 && side[k] != 0.0f) continue; // an edge: along the one axis inside
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        // The capsule's frame: its axis (world axis k) as y.
        Vec3 at(0.0f);
        at[i] = side[i] * half[i];
        at[j] = side[j] * half[j];
        const Vec3 o = origin - at;
        float tk;
        Vec3 unused;
        if (ray_capsule<false>(Vec3(o[i], o[k], o[j]),
                               Vec3(direction[i], direction[k], direction[j]), half[k], radius, tk,
                               unused) &&
            tk <= best) {
            best = tk;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

} // namespace

ScaledShape scale_shape(const Shape& shape) {
    const Vec3 s = glm::abs(shape.scale);
    ScaledShape out;
    out.kind = shape.kind;
    out.center = shape.center * shape.scale;
    switch (shape.kind) {
    case ShapeKind::box:
        out.half_extents = Vec3(positive(shape.size.x * s.x), positive(shape.size.y * s.y),
                                positive(shape.size.z * s.z)) *
                           0.5f;
        break;
    case ShapeKind::sphere:
        out.radius = positive(shape.radius * std::max({s.x, s.y, s.z}));
        break;
    case ShapeKind::capsule:
        // The caps stay round: the radius follows the wider of the two cross axes.
        out.radius = positive(shape.radius * std::max(s.x, s.z));
        out.half_segment = std::max(std::abs(shape.height * s.y) * 0.5f - out.radius, 0.0f);
        break;
    }
    return out;
}

float surface_distance(const ScaledShape& shape, const Vec3& point) {
    switch (shape.kind) {
    case ShapeKind::box: {
        const Vec3 d = glm::abs(point) - shape.half_extents;
        const float outside = glm::length(glm::max(d, Vec3(0.0f)));
        const float inside = std::min(std::max({d.x, d.y, d.z}), 0.0f);
        return outside + inside;
    }
    case ShapeKind::sphere:
        return glm::length(point) - shape.radius;
    case ShapeKind::capsule: {
        const float y = std::clamp(point.y, -shape.half_segment, shape.half_segment);
        return glm::length(point - Vec3(0.0f, y, 0.0f)) - shape.radius;
    }
    }
    return 0.0f;
}

Vec3 bounds_half_extents(const ScaledShape& shape, const Quat& rotation) {
    switch (shape.kind) {
    case ShapeKind::box: {
        const glm::mat3 m = glm::mat3_cast(rotation);
        return glm::abs(m[0]) * shape.half_extents.x + glm::abs(m[1]) * shape.half_extents.y +
               glm::abs(m[2]) * shape.half_extents.z;
    }
    case ShapeKind::sphere:
        return Vec3(shape.radius);
    case ShapeKind::capsule:
        // Upright, as walkers stand: turning about its own axis leaves it as it is (the turn
        // below gives exactly this then, and NaN for a turn that is not a number).
        if (rotation.x == 0.0f && rotation.z == 0.0f && std::isfinite(rotation.y) &&
            std::isfinite(rotation.w))
            return Vec3(shape.radius, shape.half_segment + shape.radius, shape.radius);
        return glm::abs(rotation * Vec3(0.0f, shape.half_segment, 0.0f)) + shape.radius;
    }
    return Vec3(0.0f);
}

std::optional<ShapeHit> raycast_shape(const ScaledShape& shape, const Vec3& origin,
                                      const Vec3& direction, float max_distance) {
    // Inside: squared distances, as surface_distance() < 0 would say, without its roots.
    const float r2 = shape.radius * shape.radius;
    ShapeHit hit;
    switch (shape.kind) {
    case ShapeKind::box: {
        const Vec3 a = glm::abs(origin);
        const Vec3& h = shape.half_extents;
        if (a.x < h.x && a.y < h.y && a.z < h.z) return std::nullopt;
        int axis;
        if (!ray_box(origin, direction, shape.half_extents, max_distance, hit.distance, axis))
            return std::nullopt;
        hit.normal = face_normal(direction, axis);
        break;
    }
    case ShapeKind::sphere:
        if (glm::dot(origin, origin) < r2 ||
            !ray_sphere(origin, direction, Vec3(0.0f), shape.radius, hit.distance))
            return std::nullopt;
        hit.normal = glm::normalize(origin + direction * hit.distance);
        break;
    case ShapeKind::capsule:
        if (capsule_holds(shape, origin) || !ray_capsule(origin, direction, shape.half_segment,
                                                         shape.radius, hit.distance, hit.normal))
            return std::nullopt;
        break;
    }
    if (hit.distance > max_distance) return std::nullopt;
    hit.point = origin + direction * hit.distance;
    return hit;
}

namespace {

// sweep_sphere_shape(), and with `finished` false the same answer without the hit's point and
// normal, for callers that only ask whether the sphere meets the shape.
template <bool finished>
std::optional<ShapeHit> sweep_sphere(const ScaledShape& shape, const Vec3& origin, float radius,
                                     const Vec3& direction, float max_distance) {
    // Touching at the origin: squared distances, as surface_distance() <= radius would say.
    const float grown = shape.radius + radius;
    ShapeHit hit;
    Vec3 nearest(0.0f); // the shape's inner point nearest to the sphere's centre at the hit
    switch (shape.kind) {
    case ShapeKind::box: {
        if (box_touches(shape.half_extents, origin, radius)) return std::nullopt;
        int axis;
        if (!sweep_box(origin, direction, shape.half_extents, radius, max_distance, hit.distance,
                       axis))
            return std::nullopt;
        if constexpr (finished) {
            const Vec3 c = origin + direction * hit.distance;
            hit.point = glm::clamp(c, -shape.half_extents, shape.half_extents);
            const Vec3 out = c - hit.point;
            const float len = glm::length(out);
            hit.normal = len > 1e-6f ? out / len : face_normal(direction, axis);
        }
        return hit;
    }
    case ShapeKind::sphere:
        if (glm::dot(origin, origin) <= grown * grown ||
            !ray_sphere(origin, direction, Vec3(0.0f), grown, hit.distance))
            return std::nullopt;
        break;
    case ShapeKind::capsule: {
        Vec3 unused;
        if (capsule_touches(shape, origin, radius) ||
            !ray_capsule<false>(origin, direction, shape.half_segment, grown, hit.distance, unused))
            return std::nullopt;
        if constexpr (finished) {
            const float y = origin.y + direction.y * hit.distance;
            nearest.y = std::clamp(y, -shape.half_segment, shape.half_segment);
        }
        break;
    }
    }
    if (hit.distance > max_distance) return std::nullopt;
    if constexpr (finished) {
        hit.normal = glm::normalize(origin + direction * hit.distance - nearest);
        hit.point = nearest + hit.normal * shape.radius;
    }
    return hit;
}

} // namespace

std::optional<ShapeHit> sweep_sphere_shape(const ScaledShape& shape, const Vec3& origin,
                                           float radius, const Vec3& direction,
                                           float max_distance) {
    return sweep_sphere<true>(shape, origin, radius, direction, max_distance);
}

bool sweep_sphere_meets(const ScaledShape& shape, const Vec3& origin, float radius,
                        const Vec3& direction, float max_distance) {
    return sweep_sphere<false>(shape, origin, radius, direction, max_distance).has_value();
}

} // namespace toni
