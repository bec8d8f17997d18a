/*
 * Feeds LevelManager's shared mission logic this scene's item and soldier count tables, and adds
 * civilians through the spawn_after_soldiers hook. The hook draws a count, records it in
 * GameManager, then pairs entries of two index lists, one for templates and one for spawn points,
 * and copies one template per pair.
 */
#include "game/missions/SceneAManager.h"

#include "game/state/GameManager.h"
#include "game/state/settings_keys.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

#include <array>

namespace toni {
namespace {

constexpr std::array<CountBand, 3> k_items{{{1, 1, 0}, {11, 1, 3}, {21, 2, 4}}};
constexpr std::array<CountBand, 5> k_soldiers{
    {{1, 5, 10}, {4, 10, 15}, {7, 15, 19}, {10, 18, 22}, {13, 20, 26}}};
// Civilians per build, whatever the mission: a draw from [10, 25).
constexpr int k_civilians_low = 10;
// This bound is exclusive, so the highest count is 24, equal to k_civilian_points. Raising it
// alone would ask for more spawn points than the index list covers.
constexpr int k_civilians_high = 25;

} // namespace

void SceneAManager::declare(TypeBuilder<SceneAManager>& t) {
    declare_shared(t);
    // The two sizes given here also size the index lists in spawn_after_soldiers, so the scene's
    // lists and the drawn indexes stay in step.
    t.field<Ref<Animator>>("Player_anim", &LevelManager::Player_anim)
        .required()
        .field("Main_Gate_Particle", &SceneAManager::Main_Gate_Particle)
        .field("patrol_Civillians_trans", &SceneAManager::patrol_Civillians_trans,
               k_civilian_points)
        .field("Civillians", &SceneAManager::Civillians, k_civilian_templates);
}

std::span<const CountBand> SceneAManager::inventory_count_table() const {
    return k_items;
}

std::span<const CountBand> SceneAManager::soldier_count_table() const {
    return k_soldiers;
}

void SceneAManager::spawn_after_soldiers() {
    const int count = random_range(k_civilians_low, k_civilians_high);
    GameManager::Civillian_in_scene = count;
    GameManager::Register_int_in_Pref(std::string(k_civillian_in_scene.name), count);
    std::vector<int> all_types = create_of_indexes_list(k_civilian_templates);
    const std::vector<int> types = Randmize_int_list(all_types);
    std::vector<int> all_points = create_of_indexes_list(k_civilian_points);
    const std::vector<int> points = Randmize_int_list(all_points);
    for (int k = 0; k < count; ++k) instantiate_Civillian(types[k], points[k]);
}

void SceneAManager::instantiate_Civillian(int Civillian_type_nu, int pos_index) {
    spawn_copy(Civillians[Civillian_type_nu], patrol_Civillians_trans[pos_index])
        .set_name("Civillian");
    log_debug("instantiate Civillian index = " + std::to_string(Civillian_type_nu) +
              " at point index " + std::to_string(pos_index));
}

} // namespace toni
