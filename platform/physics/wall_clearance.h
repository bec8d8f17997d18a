#pragma once

#include "platform/core/layers.h"
#include "platform/core/math.h"

#include <vector>

namespace toni {

class CapsuleCollider;
class Collider;
class World;

namespace physics {

// Where the object of `capsule` (upright, on its own object) may stand nearest to `position`
// with the capsule clear of the sides of the static solid boxes on `mask`: each box it reaches
// into pushes it straight out across the ground, the deepest first. For code that walks a body
// by setting its position: the physics steps push a body out of a wall only partly each step,
// and not at all in a frame without a step, so a walk into a wall sinks in frame after frame
// and the frame is drawn, and the camera placed, with the body inside. Floors and ceilings are
// left to the steps, and so is a capsule that takes no part in them. `scratch` is kept between
// calls so that nothing is allocated.
Vec3 clear_of_walls(const World& world, const CapsuleCollider& capsule, Vec3 position,
                    LayerMask mask, std::vector<Collider*>& scratch);

} // namespace physics
} // namespace toni
