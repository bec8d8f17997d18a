/*
 * Walks a character around a loop of waypoints using a navigation agent. start launches a sequence
 * that collects the components and the waypoints, then sets onstart_completed; until then update
 * picks no destination. From there update requests the next point whenever the agent is close to
 * its current one, and passes the agent's desired velocity to the character each frame.
 */
#include "game/npc/CivilianBehaviour.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace toni {

void CivilianBehaviour::declare(TypeBuilder<CivilianBehaviour>& t) {
    t.field("points", &CivilianBehaviour::points).field("speed", &CivilianBehaviour::speed);
}

void CivilianBehaviour::start() {
    start_sequence(Starting());
}

Sequence CivilianBehaviour::Starting() {
    agent = object().get_component<NavMeshAgent>();
    if (!agent) co_return;
    agent->update_rotation = false;
    agent->update_position = true;
    agent->auto_braking = false;
    character = object().get_component<mThirdPersonCharacter>();
    co_await wait_seconds(0.03f);
    anim = object().get_component<Animator>();
    co_await run(assign_waypoints());
    onstart_completed = true;
}

Sequence CivilianBehaviour::assign_waypoints() {
    // Any points and speed set in the scene are replaced here. If the loop object is missing, the
    // 24 entries stay null and GotoNextPoint sets no destination.
    points.assign(k_loop_length, nullptr);
    speed = 2;
    SceneObject* loop = world().find("Ai_Civillian");
    if (!loop) co_return;
    for (int i = 0; i < k_loop_length; ++i) points[i] = loop->child(i);
    co_await wait_seconds(0.001f);
}

void CivilianBehaviour::GotoNextPoint() {
    agent->speed = speed;
    if (points.empty()) return;
    if (SceneObject* p = points[destPoint].get()) agent->set_destination(p->position());
    // The index advances even past a null point, and wraps from 23 to 0.
    destPoint = (destPoint + 1) % static_cast<int>(points.size());
}

void CivilianBehaviour::update() {
    if (!agent) return;
    if (!agent->path_pending() && agent->remaining_distance() < 0.5f && onstart_completed)
        GotoNextPoint();
    if (!character) return;
    if (agent->remaining_distance() > agent->stopping_distance)
        character->Move(agent->desired_velocity(), false, false);
    else
        character->Move(Vec3(0.0f), false, false);
}

} // namespace toni
