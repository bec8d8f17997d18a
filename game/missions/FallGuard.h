#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <vector>

namespace toni {

// The safety net under a mission scene. Its ground is walled in; whatever still gets below
// `kill_height` (shoved through a wall, a car flipped over one) is put back, with one debug
// line: the player at the respawn point (at its parking point while it drives), a car where it
// stood at load, anyone else on the walkable ground nearest above where it fell.
class FallGuard : public Behaviour {
public:
    float kill_height = -60.0f;     // metres; below the parking floor's -50
    float check_every = 0.25f;      // seconds of game time between looks
    Ref<SceneObject> player;        // scene: the player's root
    Ref<SceneObject> respawn_point; // scene: where a fallen player is put

    static void declare(TypeBuilder<FallGuard>& type);

    void start() override;
    void update() override;

private:
    struct StartPlace {
        Ref<SceneObject> car;
        Vec3 position;
        Quat rotation;
    };

    void put_back(SceneObject& fallen);
    void put_back_player(SceneObject& fallen);

    std::vector<StartPlace> cars_; // every car of the scene as loaded
    float since_check_ = 0.0f;     // seconds
};

} // namespace toni
