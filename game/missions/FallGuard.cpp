/*
 * Catches root objects that have dropped below kill_height and moves them back into the scene. The
 * start hook records where each root with a CarBody stands. After that the update hook scans the
 * roots at intervals and hands each fallen one to put_back, which tries the player first, then the
 * recorded cars, then anything else with a Rigidbody.
 */
#include "game/missions/FallGuard.h"

#include "game/player/player_behaviour.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/car_body.h"

#include <string>

namespace toni {
namespace {

// Clears both velocities, because a body that was only moved would carry its falling speed into
// the new place.
void stop_moving(SceneObject& o) {
    if (auto* body = o.get_component<Rigidbody>()) {
        body->set_velocity(Vec3(0.0f));
        body->set_angular_velocity(Vec3(0.0f));
    }
}

} // namespace

void FallGuard::declare(TypeBuilder<FallGuard>& type) {
    type.field("kill_height", &FallGuard::kill_height)
        .field("check_every", &FallGuard::check_every)
        .field("player", &FallGuard::player)
        .required()
        .field("respawn_point", &FallGuard::respawn_point)
        .required();
}

void FallGuard::start() {
    for (SceneObject* root : world().roots())
        if (root->get_component<CarBody>())
            cars_.push_back({root, root->position(), root->rotation()});
}

void FallGuard::update() {
    since_check_ += world().delta_time();
    if (since_check_ < check_every) return;
    // Reset to zero, not reduced by check_every, so any overshoot is dropped: frames of 0.1 s give
    // a look on every third frame, at 0.3 s.
    since_check_ = 0.0f;
    for (SceneObject* root : world().roots())
        if (root->active_self() && !root->pending_destroy() && root->position().y < kill_height)
            put_back(*root);
}

void FallGuard::put_back(SceneObject& fallen) {
    if (&fallen == player.get()) return put_back_player(fallen);
    const std::string fell = "'" + fallen.name() + "' fell below the world: ";
    for (const StartPlace& place : cars_)
        if (place.car.get() == &fallen) {
            fallen.set_position(place.position);
            fallen.set_rotation(place.rotation);
            stop_moving(fallen);
            log_debug(fell + "put back where it stood");
            return;
        }
    if (!fallen.get_component<Rigidbody>()) return; // nothing that falls
    // On the walkable ground straight above, else at the respawn point.
    const auto* navigation = world().system<NavigationSystem>();
    const NavMesh* mesh = navigation ? navigation->mesh() : nullptr;
    Vec3 at = respawn_point->position();
    // The query uses height 0 in place of the depth fallen to. Without a mesh it is not made, and
    // the respawn point stands.
    const bool above =
        mesh && mesh->nearest_point({fallen.position().x, 0.0f, fallen.position().z}, at);
    fallen.set_position(at);
    stop_moving(fallen);
    if (auto* agent = fallen.get_component<NavMeshAgent>(); agent && agent->is_active_and_enabled())
        agent->warp(at);
    log_debug(fell + (above ? "put back on the ground" : "put back at the respawn point"));
}

void FallGuard::put_back_player(SceneObject& fallen) {
    // While it drives, the player's body waits on the parking floor.
    const auto* actions = fallen.get_component<player_behaviour>();
    // The Ref is part of the test, so it is dereferenced only when set; a riding player without a
    // parking point goes to the respawn point.
    const bool driving = actions && actions->riding() && actions->Move_tmp_location_during_car;
    SceneObject& place = driving ? *actions->Move_tmp_location_during_car : *respawn_point;
    fallen.set_position(place.position());
    stop_moving(fallen);
    log_debug("'" + fallen.name() + "' fell below the world: put back at the " +
              (driving ? "parking point" : "respawn point"));
}

} // namespace toni
