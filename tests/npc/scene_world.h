#pragma once

#include "tests/npc/npc_world.h"

namespace toni::testing {

// A world for the shipped scenes: every game type known and the global game state at its
// program-start values (and back at them afterwards).
class SceneWorld : public NpcWorld {
protected:
    SceneWorld();
    ~SceneWorld() override;

    // Loads a scene by build index or name and runs the frame whose start pass starts it.
    void start_scene(const char* name_or_index);
    bool logged_error() const;
};

} // namespace toni::testing
