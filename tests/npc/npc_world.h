#pragma once

#include "platform/core/scene_object.h"
#include "tests/support/test_world.h"

namespace toni::testing {

// A test world with the runtime's services, a flat static ground (top at y = 0) and helpers
// to make the characters the game walks with.
class NpcWorld : public TestWorld {
protected:
    NpcWorld();

    SceneObject& ground(const Vec3& size = {60, 1, 60});
    SceneObject& box(const std::string& name, const Vec3& centre, const Vec3& size);
    // Capsule (radius 0.4, height 1.8, pivot at the feet), dynamic body, animator, motor.
    SceneObject& character(const std::string& name, const Vec3& feet,
                           const char* controller = "civilian");
};

} // namespace toni::testing
