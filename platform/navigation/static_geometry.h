#pragma once

#include "platform/navigation/nav_mesh.h"

namespace toni {

class World;

// The world's static solid colliders as navmesh geometry: every enabled collider on an active
// object that is not a trigger and has no enabled rigid body on its object or above it. Spheres
// and capsules count as their bounding boxes.
void gather_static_colliders(World& world, NavGeometry& out);

} // namespace toni
