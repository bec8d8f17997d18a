#pragma once

#include "game/shared/mThirdPersonCharacter.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh_agent.h"

#include <vector>

namespace toni {

// A bystander walking the 24-waypoint loop under "Ai_Civillian" for as long as the scene lives.
class CivilianBehaviour : public Behaviour {
public:
    std::vector<Ref<SceneObject>> points; // the loop; replaced by the waypoint sequence
    float speed = 0;                      // agent speed once the waypoint sequence has run
    int destPoint = 0;                    // index into points of the next waypoint
    bool onstart_completed = false;       // walking waits for the start sequence
    Ref<NavMeshAgent> agent;
    Ref<mThirdPersonCharacter> character;
    Ref<Animator> anim; // taken, not used further

    static constexpr int k_loop_length = 24;

    static void declare(TypeBuilder<CivilianBehaviour>& t);

    void start() override;
    void update() override;

    Sequence Starting();
    Sequence assign_waypoints();
    void GotoNextPoint();
};

} // namespace toni
