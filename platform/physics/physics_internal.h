#pragma once

#include "platform/physics/physics_world.h"

class btRigidBody;

namespace toni {

// For the runtime's own services that build on the simulation's Bullet objects; never for game
// code. The car physics drives a body's Bullet rigid body with its raycast vehicle.

// The body's Bullet rigid body, or nullptr when the body is gone. Its frame is the body's
// object pose times the lone collider's placement (identity with several colliders).
btRigidBody* bullet_rigid_body(PhysicsWorld& world, BodyId body);

} // namespace toni
