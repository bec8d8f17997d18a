#include "platform/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace toni {

namespace {
constexpr float k_min_size = 1e-4f; // metres
float positive(float v) {
    return std::max(std::abs(v), k_min_size);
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

} // namespace toni
