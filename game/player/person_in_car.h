#pragma once

#include "game/shared/mThirdPersonCharacter.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"

namespace toni {

// The driver of a car the player can take (child 6 of the car's root): sits squeezed in its
// seat and moves with the car until asked to leave; then climbs out, runs towards the world
// origin under its motor for 15 s and is destroyed.
class person_in_car : public Behaviour {
public:
    static void declare(TypeBuilder<person_in_car>& type);

    void start() override;
    void update() override;

    // Starts the exit sequence on this driver.
    void exit_the_car();
    // Climb out (dur_exit), step 2 units towards world -z and run for 15 s, then go. The
    // player's car entry starts it directly.
    Sequence co_exit();

    // The exit sequence has begun: the driver is climbing out, running or gone.
    bool is_leaving() const { return leaving_; }
    bool is_running() const { return start_running; }

private:
    Ref<Animator> anim;
    float dur_exit = 4.18f; // seconds, the climb-out clip
    Ref<NavMeshAgent> agent;
    Ref<mThirdPersonCharacter> character;
    bool start_running = false;
    Ref<Rigidbody> rBody;
    Vec3 relative_position{0.0f}; // the seat, in the car's frame
    Vec3 relative_rotation{0.0f}; // Euler degrees, in the car's frame

    bool leaving_ = false;
};

} // namespace toni
