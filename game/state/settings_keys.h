#pragma once

#include <string_view>

namespace toni {

// Every stored-settings key the game reads or writes, with its kind and the value its readers
// take when the key is absent. The spellings are the game's own and are kept exactly.
struct IntKey {
    std::string_view name;
    int absent;
};
struct FloatKey {
    std::string_view name;
    float absent;
};
struct StringKey {
    std::string_view name;
    std::string_view absent;
};

// Progress, read back by a level manager's start hook; Reset_All deletes these.
inline constexpr FloatKey k_health{"Health", 100.0f};
inline constexpr IntKey k_money{"Money", 0};
inline constexpr IntKey k_mission_number{"mission_number", 1};
inline constexpr IntKey k_inventory_wanted_in_this_mission{"inventory_wanted_in_this_mission", 0};
inline constexpr IntKey k_soldier_nu_on_scene{"soldier_nu_on_scene", 0};
inline constexpr IntKey k_inventory_collected_in_current_mission{
    "inventory_collected_in_current_mission", 0};
inline constexpr IntKey k_civillian_in_scene{"Civillian_in_scene", 0}; // written, never read

// Stored name lists: "e1_e2_..._en_", read back up to the length in their count key.
inline constexpr StringKey k_list_inventory_names_on_scene{"list_inventory_names_on_scene",
                                                           "empty"};
inline constexpr StringKey k_list_soldier_names_on_scene{"list_soldier_names_on_scene", "empty"};
inline constexpr StringKey k_list_soldier_if_still_searching{"list_soldier_if_still_searching",
                                                             "empty"};
inline constexpr StringKey k_my_invevtory_bag_by_name{"my_invevtory_bag_by_name", "empty"};

// Player choices, never deleted. "Language" is "AR" or "EN"; every reader compares with "AR",
// so the police checkpoint, which reads it with "BI", speaks English when nothing is stored.
inline constexpr StringKey k_language{"Language", "AR"};
inline constexpr StringKey k_language_at_checkpoint{"Language", "BI"};
inline constexpr IntKey k_music_config{"music_config", 0}; // 1 music off, 0 on
inline constexpr IntKey k_sound_config{"sound_config", 0}; // 1 sound off, 0 on

} // namespace toni
