// The read-back of the four stored name lists (GameManager), over whatever a damaged or
// hand-edited settings file may hold: each list key and each count key absent, of another kind,
// or of any value. A read back must give the count's number of elements or none, and a list
// that is stored again and read back must come back the same.
#include "fuzz/fuzz_support.h"
#include "game/state/GameManager.h"
#include "game/state/settings_keys.h"
#include "platform/prefs/settings_store.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

using toni::GameManager;

std::unique_ptr<toni::SettingsStore> g_store;

constexpr std::array<std::string_view, 3> k_counts = {
    toni::k_inventory_wanted_in_this_mission.name, toni::k_soldier_nu_on_scene.name,
    toni::k_inventory_collected_in_current_mission.name};
constexpr std::array<std::string_view, 4> k_lists = {
    toni::k_list_inventory_names_on_scene.name, toni::k_list_soldier_names_on_scene.name,
    toni::k_list_soldier_if_still_searching.name, toni::k_my_invevtory_bag_by_name.name};

// Stores one key the way the input says: absent, an int, a float or a string.
void store_key(FuzzedDataProvider& in, std::string_view key, bool mostly_int) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        break;
    case 1:
        g_store->set_int(key, mostly_int ? in.ConsumeIntegralInRange<int>(-2, 40)
                                         : in.ConsumeIntegral<int>());
        break;
    case 2:
        g_store->set_float(key, in.ConsumeFloatingPoint<float>());
        break;
    default:
        g_store->set_string(key, in.ConsumeRandomLengthString(256));
        break;
    }
}

int stored_count(std::string_view key) {
    return g_store->get_int(key, 0);
}

void check(bool condition) {
    if (!condition) std::abort();
}

// The list read must have the count's size or be empty; stored again under the same count it
// must read back the same, unless it is the one list the format cannot hold (one empty name).
template <typename List, typename Read, typename Save>
void check_list(std::string_view count_key, Read read, Save save) {
    const List first = read();
    const int n = stored_count(count_key);
    check(first.empty() || static_cast<int>(first.size()) == n);
    if (first.empty()) return;
    if constexpr (std::is_same_v<List, std::vector<std::string>>)
        if (first.size() == 1 && first[0].empty()) return;
    save(&first);
    check(read() == first);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toni::fuzz::silence_log();
    g_store = std::make_unique<toni::SettingsStore>(toni::SettingsStore::open(":memory:"));
    toni::set_active_settings(g_store.get());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::string_view key : k_counts) g_store->delete_key(key);
    for (std::string_view key : k_lists) g_store->delete_key(key);

    FuzzedDataProvider in(data, size);
    for (std::string_view key : k_counts) store_key(in, key, true);
    for (std::string_view key : k_lists) store_key(in, key, false);

    using Names = std::vector<std::string>;
    check_list<Names>(k_counts[0], GameManager::Global_list_inventory_names_on_scene,
                      GameManager::save_list_inventory_names_on_scene);
    check_list<Names>(k_counts[1], GameManager::Global_list_soldier_names_on_scene,
                      GameManager::save_list_soldier_names_on_scene);
    check_list<std::vector<bool>>(k_counts[1], GameManager::Global_list_soldier_if_still_searching,
                                  GameManager::save_list_soldier_if_still_searching);
    check_list<Names>(k_counts[2], GameManager::my_invevtory_bag_by_name,
                      GameManager::save_my_invevtory_bag_by_name);
    return 0;
}
