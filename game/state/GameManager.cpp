/*
 * Keeps the run's global fields, and turns name and flag lists into single stored strings and
 * back. Each element goes in with "_" after it, while the list's length sits under a separate
 * count key, so a list reads back only as far as that count says. Appending an element or
 * rebuilding a list writes the text and leaves the count to the caller; OnChangeScene stores both.
 * The fields and the stored settings are independent: no method here copies one into the other.
 */
#include "game/state/GameManager.h"

#include "game/state/settings_keys.h"
#include "platform/core/log.h"
#include "platform/prefs/settings_store.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace toni {
namespace {

// Every element is written followed by one separator; there is no escaping.
constexpr char k_separator = '_';
// Reading compares a piece with this exact spelling, so a piece in other letter case counts as
// false. Neither word holds the separator, which is why flags are stored without the check that
// names get.
constexpr std::string_view k_true = "True";
constexpr std::string_view k_false = "False";

// Numbers start at 1 while indices start at 0: entry 0 is "man1" and entry 25 is "man26". None
// holds "_", so each can go into a stored list.
std::array<std::string, 26> make_soldier_names() {
    std::array<std::string, 26> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = "man" + std::to_string(i + 1);
    return names;
}

bool holds_separator(std::string_view name) {
    return name.find(k_separator) != std::string_view::npos;
}

void log_refused(const StringKey& list, std::string_view name, const char* what) {
    log_error("GameManager: " + std::string(what) + " \"" + std::string(list.name) +
              "\" refused: the name \"" + std::string(name) + "\" holds \"_\"");
}

// The first n pieces of the stored list, n from the count key, each turned into an element by
// `convert`; an empty list whenever the stored data does not hold n pieces.
template <typename Element, typename Convert>
std::vector<Element> read_back(const StringKey& list, const IntKey& count, Convert convert) {
    const SettingsStore& store = stored_settings();
    const int n = store.get_int(count.name, count.absent);
    // A count below 1 must stop here, before it is cast to an unsigned size further down.
    if (n < 1 || !store.has_key(list.name)) return {};
    const std::string text = store.get_string(list.name, list.absent);
    if (text.size() < 2 || text == list.absent || !holds_separator(text)) return {};
    // The text after the last separator counts as a piece too: "man1_man2_" has two separators and
    // so three pieces, the last one empty. A count of 4 is then refused as a whole instead of
    // giving a shortened list.
    const auto pieces = static_cast<std::size_t>(std::ranges::count(text, k_separator)) + 1;
    if (static_cast<std::size_t>(n) > pieces) return {};

    std::vector<Element> result;
    result.reserve(static_cast<std::size_t>(n));
    // The pieces are views into the local text, so `convert` must return something that owns its
    // data.
    const std::string_view view = text;
    std::size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t end = view.find(k_separator, begin); // npos: the last piece
        // For "man1_man2_" the first pass takes characters 0 to 3 and the second starts at 5. With
        // npos as the end, the length is larger than what is left, and substr cuts it to the rest.
        result.push_back(convert(view.substr(begin, end - begin)));
        // After npos this wraps round to 0, which does no harm: npos comes only with the last
        // piece, and n is at most the number of pieces, so the loop ends there.
        begin = end + 1;
    }
    return result;
}

std::vector<std::string> read_names(const StringKey& list, const IntKey& count) {
    return read_back<std::string>(list, count,
                                  [](std::string_view piece) { return std::string(piece); });
}

// Leaves the count key alone: until the caller stores a higher count, the new element is not among
// those read back.
void append(const StringKey& list, std::string_view element) {
    SettingsStore& store = stored_settings();
    // The fallback is an empty text and not the key's own absent value, or the first element added
    // would be stored as "emptyman1_".
    std::string text = store.get_string(list.name, "");
    text += element;
    text += k_separator;
    store.set_string(list.name, text);
}

// A name such as "a_b" would come back as two elements and shift those after it, so it is logged
// and the stored text stays unchanged.
void append_name(const StringKey& list, const std::string& name) {
    if (holds_separator(name)) return log_refused(list, name, "adding to");
    append(list, name);
}

// Builds the complete text before storing, so one refused name leaves the previous list in place,
// not half of the new one. An empty vector stores an empty text, which reads back as an empty
// list.
void save_names(const StringKey& list, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (holds_separator(name)) return log_refused(list, name, "rebuilding");
        text += name;
        text += k_separator;
    }
    stored_settings().set_string(list.name, text);
}

} // namespace

// reset_game_state sets the changeable fields to these same values one by one, so a new field or a
// changed start value has to be entered there as well.
float GameManager::Player_Health = 0.0f;
int GameManager::Player_Money = 0;
int GameManager::general_mission_number = 0;
int GameManager::inventory_wanted_in_this_mission = 0;
bool GameManager::Player_is_Dead = false;
const std::array<std::string, 26> GameManager::soldier_names_in_game = make_soldier_names();
int GameManager::inventory_collected_in_current_mission = 0;
bool GameManager::GAME_STARTED = false;
int GameManager::Civillian_in_scene = 0;

// Stored-settings wrappers.

void GameManager::Register_float_in_Pref(const std::string& title, float value) {
    stored_settings().set_float(title, value);
}

float GameManager::Get_Registered_float_from_Pref(const std::string& title, float default_value) {
    return stored_settings().get_float(title, default_value);
}

void GameManager::Register_int_in_Pref(const std::string& title, int value) {
    stored_settings().set_int(title, value);
}

float GameManager::Get_Registered_int_from_Pref(const std::string& title, int default_value) {
    // The cast rounds large values: a stored 16777217 comes back as 16777216. Use registered_int
    // where the exact number matters.
    return static_cast<float>(stored_settings().get_int(title, default_value));
}

int GameManager::registered_int(const std::string& title, int default_value) {
    return stored_settings().get_int(title, default_value);
}

void GameManager::Register_string_in_Pref(const std::string& title, const std::string& value) {
    stored_settings().set_string(title, value);
}

std::string GameManager::Get_Registered_string_from_Pref(const std::string& title,
                                                         const std::string& default_value) {
    return stored_settings().get_string(title, default_value);
}

// The whole state at once, and the progress reset.

void GameManager::OnChangeScene(int Money, int mission_nu, int inventory_wanted_in_this_mission,
                                const std::vector<std::string>* list_inventory_names_on_scene,
                                int soldier_nu_on_scene,
                                const std::vector<std::string>* list_soldier_names_on_scene,
                                const std::vector<bool>* list_soldier_if_still_searching,
                                int inventory_collected_in_current_mission, float health,
                                const std::vector<std::string>* my_invevtory_bag_by_name,
                                int Civillian_in_Scene) {
    // Two parameters have the same names as static fields and hide them here, so the caller's
    // values are stored and the fields are neither read nor changed.
    SettingsStore& store = stored_settings();
    store.set_float(k_health.name, health);
    store.set_int(k_money.name, Money);
    store.set_int(k_mission_number.name, mission_nu);
    store.set_int(k_inventory_wanted_in_this_mission.name, inventory_wanted_in_this_mission);
    // Comes after its count on purpose: a null list stores 0 as the count, and that must overwrite
    // the number passed in. The soldier names below follow the same order.
    save_list_inventory_names_on_scene(list_inventory_names_on_scene);
    store.set_int(k_soldier_nu_on_scene.name, soldier_nu_on_scene);
    save_list_soldier_names_on_scene(list_soldier_names_on_scene);
    save_list_soldier_if_still_searching(list_soldier_if_still_searching);
    store.set_int(k_inventory_collected_in_current_mission.name,
                  inventory_collected_in_current_mission);
    save_my_invevtory_bag_by_name(my_invevtory_bag_by_name);
    store.set_int(k_civillian_in_scene.name, Civillian_in_Scene);
}

// Deleting the three count keys is enough to make the lists read back empty, since an absent count
// reads as 0, though their texts stay stored.
void GameManager::Reset_All() {
    SettingsStore& store = stored_settings();
    for (std::string_view key :
         {k_health.name, k_money.name, k_mission_number.name,
          k_inventory_wanted_in_this_mission.name, k_soldier_nu_on_scene.name,
          k_inventory_collected_in_current_mission.name, k_civillian_in_scene.name})
        store.delete_key(key);
}

// Item names.

std::vector<std::string> GameManager::Global_list_inventory_names_on_scene() {
    return read_names(k_list_inventory_names_on_scene, k_inventory_wanted_in_this_mission);
}

void GameManager::add_to_list_inventory_names_on_scene(const std::string& new_inventory) {
    append_name(k_list_inventory_names_on_scene, new_inventory);
}

void GameManager::save_list_inventory_names_on_scene(const std::vector<std::string>* list) {
    if (!list) return remove_list_inventory_names_on_scene();
    save_names(k_list_inventory_names_on_scene, *list);
}

// With the count at 0, names appended afterwards stay unread until a new wanted count is stored.
void GameManager::remove_list_inventory_names_on_scene() {
    SettingsStore& store = stored_settings();
    store.delete_key(k_list_inventory_names_on_scene.name);
    store.set_int(k_inventory_wanted_in_this_mission.name, 0);
}

// Soldier names.

std::vector<std::string> GameManager::Global_list_soldier_names_on_scene() {
    return read_names(k_list_soldier_names_on_scene, k_soldier_nu_on_scene);
}

void GameManager::add_to_list_soldier_names_on_scene(const std::string& new_soldier) {
    append_name(k_list_soldier_names_on_scene, new_soldier);
}

void GameManager::save_list_soldier_names_on_scene(const std::vector<std::string>* list) {
    if (!list) return remove_list_soldier_names_on_scene();
    save_names(k_list_soldier_names_on_scene, *list);
}

// The soldier count also governs the flag list, so storing 0 here makes the flags read back empty
// too, even though their text remains.
void GameManager::remove_list_soldier_names_on_scene() {
    SettingsStore& store = stored_settings();
    store.delete_key(k_list_soldier_names_on_scene.name);
    store.set_int(k_soldier_nu_on_scene.name, 0);
}

// Flag list.

std::vector<bool> GameManager::Global_list_soldier_if_still_searching() {
    // Entry i belongs to soldier name i only while both lists are written in the same order.
    // "True_False_" with a soldier count of 2 gives true, then false.
    return read_back<bool>(k_list_soldier_if_still_searching, k_soldier_nu_on_scene,
                           [](std::string_view piece) { return piece == k_true; });
}

void GameManager::add_to_list_soldier_if_still_searching(bool is_searching) {
    append(k_list_soldier_if_still_searching, is_searching ? k_true : k_false);
}

// Has its own loop because save_names takes strings; the text has the same form, a separator after
// each flag.
void GameManager::save_list_soldier_if_still_searching(const std::vector<bool>* list) {
    if (!list) return remove_list_soldier_if_still_searching();
    std::string text;
    for (bool flag : *list) {
        text += flag ? k_true : k_false;
        text += k_separator;
    }
    stored_settings().set_string(k_list_soldier_if_still_searching.name, text);
}

// The soldier count stays, because the name list still needs it. The flags read back empty all the
// same, as their key is gone.
void GameManager::remove_list_soldier_if_still_searching() {
    stored_settings().delete_key(k_list_soldier_if_still_searching.name);
}

// Bag list.

std::vector<std::string> GameManager::my_invevtory_bag_by_name() {
    return read_names(k_my_invevtory_bag_by_name, k_inventory_collected_in_current_mission);
}

void GameManager::add_to_my_invevtory_bag_by_name(const std::string& new_inventory_collected) {
    append_name(k_my_invevtory_bag_by_name, new_inventory_collected);
}

void GameManager::save_my_invevtory_bag_by_name(const std::vector<std::string>* list) {
    if (!list) return remove_my_invevtory_bag_by_name();
    save_names(k_my_invevtory_bag_by_name, *list);
}

// Unlike the two name lists above, this leaves its count key as it is; the missing list key alone
// makes the bag read back empty.
void GameManager::remove_my_invevtory_bag_by_name() {
    stored_settings().delete_key(k_my_invevtory_bag_by_name.name);
}

} // namespace toni
