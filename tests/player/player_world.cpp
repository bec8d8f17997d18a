/*
 * Builds the small world the player tests share and turns their helper calls into input events and
 * frames. The constructor registers types and services, resets the game state, adopts a player and
 * an actor, then runs one frame to start them. Input helpers only queue events, so a step must
 * follow before they show.
 */
#include "tests/player/player_world.h"

#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/runtime/services.h"

#include <cmath>
#include <utility>

namespace toni::testing {
namespace {

// Runs what a test hands it in its next update.
struct Actor : Behaviour {
    std::function<void()> action;
    void update() override {
        // The stored action is emptied before it is called, so it runs once and may itself store
        // another for a later frame.
        if (action) std::exchange(action, nullptr)();
    }
};

} // namespace

PlayerWorld::PlayerWorld() {
    register_platform_types();
    register_player_types();
    install_services(world);
    input = world.system<InputSystem>();
    reset_game_state();
    GameManager::Player_Health = 100;
    GameManager::Player_is_Dead = true;
    SceneObject& o = world.create_detached("Toni", nullptr);
    o.set_tag("Player");
    o.add_component<Animator>().controller_name = "player";
    toni = &o.add_component<toni_animation>();
    world.adopt(o);
    player = &o;
    // Created after the player, so that its update follows the player's tick.
    world.create_object("Actor").add_component<Actor>();
    step();
}

PlayerWorld::~PlayerWorld() {
    reset_game_state();
}

void PlayerWorld::hold(Key key) {
    input->push(InputEvent::key_event(key, true));
}

void PlayerWorld::release(Key key) {
    input->push(InputEvent::key_event(key, false));
}

void PlayerWorld::touch_joystick(Vec2 deflection) {
    input->push(InputEvent::joystick_event(true, deflection));
}

void PlayerWorld::release_joystick() {
    input->push(InputEvent::joystick_event(false));
}

void PlayerWorld::set_scripted_axis(Axis axis, float value) {
    InputEvent e;
    e.kind = InputEvent::Kind::axis;
    e.axis = axis;
    e.value.x = value;
    input->push(e);
}

void PlayerWorld::act(std::function<void()> action) {
    world.find("Actor")->get_component<Actor>()->action = std::move(action);
    step();
}

void PlayerWorld::run_watching(double seconds, const std::function<void()>& each) {
    double t = 0;
    // The small slack absorbs rounding: sixty additions of 1/60 may end just below 1 and would
    // otherwise cost a 61st frame.
    while (t + 1e-9 < seconds) {
        step();
        t += frame_time;
        each();
    }
}

float PlayerWorld::yaw() const {
    const Vec3 f = player->forward();
    return std::atan2(f.x, f.z) * k_rad_to_deg;
}

} // namespace toni::testing
