#pragma once

#include "platform/core/behaviour.h"

#include <array>
#include <string>
#include <vector>

namespace toni {

// The game state every scene shares, one copy for the whole run, and the stored name lists.
// Everything is static: the class has no instance state and no hooks of its own. All stored
// values go through stored_settings().
class GameManager : public Behaviour {
public:
    // Global fields, set to these values at program start and unchanged by scene loads.
    static float Player_Health; // 100 is full health
    static int Player_Money;
    static int general_mission_number; // counted from 1
    static int inventory_wanted_in_this_mission;
    static bool Player_is_Dead; // true while the death and reset sequence runs
    // Entry i is "man<i + 1>"; soldier spawning gives names by template index 0 to 24.
    static const std::array<std::string, 26> soldier_names_in_game;
    static int inventory_collected_in_current_mission;
    static bool GAME_STARTED;      // false from the start of a mission loading until its end
    static int Civillian_in_scene; // civilians the last city mission loading spawned

    // Thin wrappers over stored settings under the key `title`.
    static void Register_float_in_Pref(const std::string& title, float value);
    static float Get_Registered_float_from_Pref(const std::string& title, float default_value);
    static void Register_int_in_Pref(const std::string& title, int value);
    // The stored int (or `default_value`), handed back as a float: exact only up to 2^24.
    static float Get_Registered_int_from_Pref(const std::string& title, int default_value);
    // The stored int (or `default_value`) as the int it is: how the game reads its counts and
    // its money.
    static int registered_int(const std::string& title, int default_value);
    static void Register_string_in_Pref(const std::string& title, const std::string& value);
    static std::string Get_Registered_string_from_Pref(const std::string& title,
                                                       const std::string& default_value);

    // Stores the whole game state, one key after another. A null list removes its stored list.
    static void OnChangeScene(int Money, int mission_nu, int inventory_wanted_in_this_mission,
                              const std::vector<std::string>* list_inventory_names_on_scene,
                              int soldier_nu_on_scene,
                              const std::vector<std::string>* list_soldier_names_on_scene,
                              const std::vector<bool>* list_soldier_if_still_searching,
                              int inventory_collected_in_current_mission, float health,
                              const std::vector<std::string>* my_invevtory_bag_by_name,
                              int Civillian_in_Scene);

    // Deletes the progress keys; the stored lists and the player's choices stay, and no field
    // changes.
    static void Reset_All();

    // Stored name lists. A read back gives up to the count key's number of elements, or an
    // empty list when anything is inconsistent. An append adds one element; a rebuild replaces
    // the whole list (null: removes it); names holding "_" are refused with an error line,
    // since they could not be read back. A remove deletes the list key.
    static std::vector<std::string> Global_list_inventory_names_on_scene();
    static void add_to_list_inventory_names_on_scene(const std::string& new_inventory);
    static void save_list_inventory_names_on_scene(const std::vector<std::string>* list);
    static void remove_list_inventory_names_on_scene(); // also stores 0 as the wanted count

    static std::vector<std::string> Global_list_soldier_names_on_scene();
    static void add_to_list_soldier_names_on_scene(const std::string& new_soldier);
    static void save_list_soldier_names_on_scene(const std::vector<std::string>* list);
    static void remove_list_soldier_names_on_scene(); // also stores 0 as the soldier count

    // One flag per spawned soldier, stored as "True" / "False"; shares the soldier count.
    static std::vector<bool> Global_list_soldier_if_still_searching();
    static void add_to_list_soldier_if_still_searching(bool is_searching);
    static void save_list_soldier_if_still_searching(const std::vector<bool>* list);
    static void remove_list_soldier_if_still_searching();

    // The collected items in pickup order.
    static std::vector<std::string> my_invevtory_bag_by_name();
    static void add_to_my_invevtory_bag_by_name(const std::string& new_inventory_collected);
    static void save_my_invevtory_bag_by_name(const std::vector<std::string>* list);
    static void remove_my_invevtory_bag_by_name();
};

} // namespace toni
