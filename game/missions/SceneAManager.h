#pragma once

#include "game/missions/LevelManager.h"

namespace toni {

// The city's level manager: the shared missions, with the larger counts, and 10 to 24 more
// civilians at every mission build.
class SceneAManager : public LevelManager {
public:
    static constexpr int k_civilian_templates = 25;
    static constexpr int k_civilian_points = 24;

    Ref<SceneObject> Main_Gate_Particle;                   // decoration; nothing reads it
    std::vector<Ref<SceneObject>> patrol_Civillians_trans; // civilian spawn points, >= 24
    std::vector<Ref<SceneObject>> Civillians;              // civilian templates, >= 25

    SceneAManager() : LevelManager("test shooting") {}

    static void declare(TypeBuilder<SceneAManager>& t);

    void instantiate_Civillian(int Civillian_type_nu, int pos_index);

protected:
    std::span<const CountBand> inventory_count_table() const override;
    std::span<const CountBand> soldier_count_table() const override;
    void spawn_after_soldiers() override;
};

} // namespace toni
