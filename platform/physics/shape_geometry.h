#pragma once

#include "platform/physics/physics_world.h"

namespace toni {

// A collider's shape with its object's scale applied, in metres, as the simulation uses it.
struct ScaledShape {
    ShapeKind kind = ShapeKind::box;
    Vec3 center{0.0f};       // in the object's frame
    Vec3 half_extents{0.5f}; // box
    float radius = 0.5f;     // sphere, capsule
    float half_segment = 0;  // capsule: half the distance between the centres of its caps

    bool operator==(const ScaledShape&) const = default;
};

// Negative sizes count as positive; sizes below a tenth of a millimetre are raised to it.
ScaledShape scale_shape(const Shape& shape);

// Distance from the shape's surface to `point`, given in the shape's frame (its centre at the
// origin, axes those of its object); negative inside, the depth below the surface.
float surface_distance(const ScaledShape& shape, const Vec3& point);

} // namespace toni
