#pragma once

#include "platform/core/math.h"

#include <optional>

namespace toni {

// One contact between a capsule and a box, in the box's frame.
struct CapsuleBoxContact {
    Vec3 point_on_box{0.0f};
    Vec3 normal{0.0f};     // unit, out of the box towards the capsule
    float distance = 0.0f; // between the surfaces; negative when they overlap
};

// The contact of a capsule (the segment from `a` to `b` grown by `radius`) with the box of
// `half_extents` centred at the origin, all in the box's frame; none when the surfaces are
// farther apart than `max_distance`. Exact: the squared distance from a point moving along the
// segment to the box is a quadratic between the places where the point crosses a face's plane,
// so its minimum is found piece by piece. Where the segment itself enters the box, the contact
// is the face that needs the shortest push to clear both ends of the segment.
std::optional<CapsuleBoxContact> capsule_box_contact(const Vec3& a, const Vec3& b, float radius,
                                                     const Vec3& half_extents, float max_distance);

} // namespace toni
