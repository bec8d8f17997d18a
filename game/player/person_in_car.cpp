/*
 * Holds a driver at a recorded local pose, then lets its navigation agent steer it. The start hook
 * records the pose and fetches the components that update and co_exit use without a null check, so
 * it has to run before them. Until start_running is set, update rewrites the pose; from then on it
 * feeds the agent's desired velocity to the character's Move. Waits alone carry co_exit from stage
 * to stage.
 */
#include "game/player/person_in_car.h"

#include "game/player/player_behaviour.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

namespace {
constexpr float k_run_time = 15.0f; // seconds from leaving the car to being removed
} // namespace

void person_in_car::declare(TypeBuilder<person_in_car>& type) {
    type.operation("exit_the_car", &person_in_car::exit_the_car);
}

void person_in_car::start() {
    SceneObject& self = object();
    self.set_local_scale({1.0f, 0.7f, 1.0f});
    relative_position = self.local_position();
    relative_rotation = self.local_euler_angles();
    anim = self.get_component<Animator>();
    agent = self.get_component<NavMeshAgent>();
    character = self.get_component<mThirdPersonCharacter>();
    rBody = self.get_component<Rigidbody>();
    agent->update_rotation = false;
    agent->update_position = true;
    agent->auto_braking = false;
    rBody->detect_collisions = false;
}

void person_in_car::update() {
    if (start_running) {
        character->Move(agent->desired_velocity(), false, false);
        return;
    }
    object().set_local_position(relative_position);
    object().set_local_rotation(euler(relative_rotation));
}

void person_in_car::exit_the_car() {
    start_sequence(co_exit());
}

Sequence person_in_car::co_exit() {
    leaving_ = true;
    // Shared game state, false from the start of the exit and set to true just before the driver
    // is destroyed.
    player_behaviour::person_in_car_is_destroyed = false;
    agent->set_enabled(true);
    object().set_local_scale({1.0f, 1.0f, 1.0f});
    anim->set_bool("exit_now", true);
    co_await wait_seconds(dur_exit);

    // No wait separates this move from setting start_running, so update cannot write the seat
    // position back over it.
    object().translate_world({0.0f, 0.0f, -2.0f});
    anim->set_bool("run_now", true);
    agent->set_destination({0.0f, 0.0f, 0.0f});
    rBody->detect_collisions = true;
    start_running = true;
    co_await wait_seconds(k_run_time);

    start_running = false;
    log_debug("destroyed :" + object().name());
    player_behaviour::person_in_car_is_destroyed = true;
    world().destroy(object());
}

} // namespace toni
