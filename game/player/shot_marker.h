#pragma once

#include "platform/core/math.h"

namespace toni {

class SceneObject;
class World;

// Puts the gun's target marker (a UI element anchored at the screen's centre) over the world
// point where the shot landed, as the camera drawn sees it. False, and the marker left where
// it is, when there is no camera, no UI or the point is behind the camera.
bool place_marker_over(World& world, SceneObject& marker, const Vec3& point);

} // namespace toni
