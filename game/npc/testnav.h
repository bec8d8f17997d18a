#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace toni {

// Sends its agent to one fixed target, once.
class testnav : public Behaviour {
public:
    Ref<NavMeshAgent> agent;
    Ref<SceneObject> target; // set in the scene

    static void declare(TypeBuilder<testnav>& t) { t.field("target", &testnav::target); }

    void start() override {
        agent = object().get_component<NavMeshAgent>();
        if (agent && target) agent->set_destination(target->position());
    }
};

} // namespace toni
