/*
 * Supplies the count tables that LevelManager's shared mission logic asks for in this scene, and
 * fetches the player's animator at start.
 */
#include "game/missions/Scene14_2Manager.h"

#include <array>

namespace toni {
namespace {

constexpr std::array<CountBand, 2> k_items{{{1, 1, 0}, {21, 2, 0}}};
constexpr std::array<CountBand, 7> k_soldiers{
    {{1, 1, 2}, {4, 1, 3}, {7, 1, 4}, {10, 1, 4}, {13, 2, 4}, {16, 2, 5}, {22, 3, 6}}};

} // namespace

void Scene14_2Manager::declare(TypeBuilder<Scene14_2Manager>& t) {
    declare_shared(t);
}

std::span<const CountBand> Scene14_2Manager::inventory_count_table() const {
    return k_items;
}

std::span<const CountBand> Scene14_2Manager::soldier_count_table() const {
    return k_soldiers;
}

// Player must already be set when this runs, since the animator is looked up on that object.
void Scene14_2Manager::start_extra_step() {
    Player_anim = Player->get_component<Animator>();
}

} // namespace toni
