#pragma once

#include "platform/core/math.h"

#include <string>

namespace toni {
class SceneObject;
class World;
} // namespace toni

namespace toni::testing {

// A car as the city's templates build one, detached so the caller can add to it before
// adopting it: a 1.8 x 1 x 4.2 m box body of 800 kg on `layer`, AI driving on and player driving
// off.
SceneObject& detached_car(World& world, const std::string& name, const Vec3& position,
                          float yaw_degrees, int layer);

} // namespace toni::testing
