/*
 * Checks how GameManager keeps the game's progress in the active settings store, as plain values
 * and as lists joined with underscores whose lengths sit under separate count keys. Each test gets
 * an in-memory store that the fixture makes the active one, so GameManager's static functions work
 * on it while the test looks at the raw keys. Three families of names share the same operations
 * and run through one parameterised suite; the searching flags, which are read by the soldiers'
 * count, have a test of their own.
 */
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/prefs/settings_store.h"

#include <gtest/gtest.h>

#include <optional>

namespace toni {
namespace {

using Names = std::vector<std::string>;
using Flags = std::vector<bool>;

// A fresh in-memory store as the active one, and the error lines written meanwhile.
class GameState : public ::testing::Test {
protected:
    // The sink captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    void SetUp() override {
        set_active_settings(&store);
        sink = add_log_sink([this](const LogLine& line) {
            if (line.level == LogLevel::error) errors.push_back(line.text);
        });
    }
    void TearDown() override {
        remove_log_sink(sink);
        set_active_settings(nullptr);
    }
    // Assigns into the same member, so the pointer handed to set_active_settings stays valid and
    // GameManager sees the emptied store.
    void start_over() {
        store = SettingsStore::open(":memory:");
        errors.clear();
    }

    SettingsStore store = SettingsStore::open(":memory:");
    std::vector<std::string> errors;
    int sink = 0;
};

// Static fields live as long as the program and the fixture does not reset them, so these values
// hold only if nothing earlier in the same process has changed them.
TEST_F(GameState, StartValues) {
    EXPECT_EQ(GameManager::Player_Health, 0.0f);
    EXPECT_EQ(GameManager::Player_Money, 0);
    EXPECT_EQ(GameManager::general_mission_number, 0);
    EXPECT_EQ(GameManager::inventory_wanted_in_this_mission, 0);
    EXPECT_FALSE(GameManager::Player_is_Dead);
    EXPECT_EQ(GameManager::inventory_collected_in_current_mission, 0);
    EXPECT_FALSE(GameManager::GAME_STARTED);
    EXPECT_EQ(GameManager::Civillian_in_scene, 0);
    ASSERT_EQ(GameManager::soldier_names_in_game.size(), 26u);
    EXPECT_EQ(GameManager::soldier_names_in_game[0], "man1");
    EXPECT_EQ(GameManager::soldier_names_in_game[9], "man10");
    EXPECT_EQ(GameManager::soldier_names_in_game[24], "man25");
    EXPECT_EQ(GameManager::soldier_names_in_game[25], "man26");
}

TEST_F(GameState, WrappersPassStraightThrough) {
    GameManager::Register_int_in_Pref("Money", 250);
    EXPECT_EQ(GameManager::Get_Registered_int_from_Pref("Money", 0), 250.0f);
    EXPECT_EQ(GameManager::Get_Registered_int_from_Pref("absent", 7), 7.0f);
    GameManager::Register_float_in_Pref("Health", 37.25f);
    EXPECT_EQ(GameManager::Get_Registered_float_from_Pref("Health", 100.0f), 37.25f);
    EXPECT_EQ(GameManager::Get_Registered_float_from_Pref("absent", 100.0f), 100.0f);
    GameManager::Register_string_in_Pref("Language", "EN");
    EXPECT_EQ(GameManager::Get_Registered_string_from_Pref("Language", "AR"), "EN");
    EXPECT_EQ(GameManager::Get_Registered_string_from_Pref("absent", "BI"), "BI");
    // Reading the store directly shows that the wrappers use the key as given and keep the kind of
    // the value.
    EXPECT_EQ(store.get_int("Money", 0), 250);
    EXPECT_EQ(store.get_float("Health", 0.0f), 37.25f);
}

TEST_F(GameState, OnChangeSceneStoresTheWholeState) {
    const Names items{"gun", "bag"};
    const Names soldiers{"man1", "man2", "man3"};
    const Flags searching{true, false, true};
    const Names bag{"gun"};
    // The counts passed here match the list lengths (2 items, 3 soldiers, 1 in the bag). Reading
    // the lists back below depends on that, since a list is cut to its stored count.
    GameManager::OnChangeScene(400, 3, 2, &items, 3, &soldiers, &searching, 1, 62.5f, &bag, 90);

    EXPECT_EQ(store.get_float("Health", 0.0f), 62.5f);
    EXPECT_EQ(store.get_int("Money", 0), 400);
    EXPECT_EQ(store.get_int("mission_number", 0), 3);
    EXPECT_EQ(store.get_int("inventory_wanted_in_this_mission", 0), 2);
    EXPECT_EQ(store.get_int("soldier_nu_on_scene", 0), 3);
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", 0), 1);
    EXPECT_EQ(store.get_int("Civillian_in_scene", 0), 90);
    EXPECT_EQ(store.get_string("list_inventory_names_on_scene", ""), "gun_bag_");
    EXPECT_EQ(GameManager::Global_list_inventory_names_on_scene(), items);
    EXPECT_EQ(GameManager::Global_list_soldier_names_on_scene(), soldiers);
    EXPECT_EQ(GameManager::Global_list_soldier_if_still_searching(), searching);
    EXPECT_EQ(GameManager::my_invevtory_bag_by_name(), bag);
}

// Each removal runs right after its count was written, so a missing list zeroes that count.
TEST_F(GameState, OnChangeSceneWithoutListsRemovesThemAfterTheirCounts) {
    // Two of the four lists exist beforehand, so the call has to delete them; the other two check
    // that removing an absent list does no harm to the rest.
    store.set_string("list_inventory_names_on_scene", "gun_");
    store.set_string("list_soldier_if_still_searching", "True_");
    GameManager::OnChangeScene(400, 3, 2, nullptr, 3, nullptr, nullptr, 1, 62.5f, nullptr, 90);
    for (const char* list : {"list_inventory_names_on_scene", "list_soldier_names_on_scene",
                             "list_soldier_if_still_searching", "my_invevtory_bag_by_name"})
        EXPECT_FALSE(store.has_key(list)) << list;
    // The default of -1 tells a stored zero from a missing key. The 2 and 3 passed in end up as 0,
    // while the bag's removal leaves its count at 1.
    EXPECT_EQ(store.get_int("inventory_wanted_in_this_mission", -1), 0);
    EXPECT_EQ(store.get_int("soldier_nu_on_scene", -1), 0);
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", -1), 1);
}

TEST_F(GameState, ResetAllDeletesProgressOnly) {
    const Names names{"man1"};
    const Flags flags{true};
    GameManager::OnChangeScene(400, 3, 1, &names, 1, &names, &flags, 1, 62.5f, &names, 90);
    store.set_string("Language", "EN");
    store.set_int("music_config", 1);
    store.set_int("sound_config", 1);
    // Taken before the reset and compared afterwards, so the check that the fields are untouched
    // does not depend on what earlier tests left in them.
    const float health = GameManager::Player_Health;
    const int money = GameManager::Player_Money;
    const int mission = GameManager::general_mission_number;
    const int wanted = GameManager::inventory_wanted_in_this_mission;

    GameManager::Reset_All();

    std::vector<std::string> left;
    for (const SettingEntry& entry : store.entries()) left.push_back(entry.key);
    // Comparing the whole vector also fixes the order of entries(), sorted by key. The four lists
    // and three settings remain; health, money, the mission number, the counts and the civilian
    // number are gone.
    EXPECT_EQ(left, (std::vector<std::string>{"Language", "list_inventory_names_on_scene",
                                              "list_soldier_if_still_searching",
                                              "list_soldier_names_on_scene", "music_config",
                                              "my_invevtory_bag_by_name", "sound_config"}));
    EXPECT_EQ(store.get_string("Language", ""), "EN");
    EXPECT_EQ(store.get_int("music_config", 0), 1);
    EXPECT_EQ(store.get_int("sound_config", 0), 1);
    EXPECT_EQ(GameManager::Player_Health, health);
    EXPECT_EQ(GameManager::Player_Money, money);
    EXPECT_EQ(GameManager::general_mission_number, mission);
    EXPECT_EQ(GameManager::inventory_wanted_in_this_mission, wanted);
    // The lists outlive their counts and now read back empty.
    EXPECT_TRUE(GameManager::Global_list_soldier_names_on_scene().empty());
}

// The three families of names, each with its own keys and operations.
struct NameFamily {
    const char* name;
    const char* list_key;
    const char* count_key;
    Names (*read)();
    void (*append)(const std::string&);
    void (*save)(const Names*);
    void (*remove)();
    // True where remove() also writes 0 to count_key, false where it leaves the count as it was.
    bool remove_stores_zero_count;
};

const NameFamily k_families[] = {
    {"items", "list_inventory_names_on_scene", "inventory_wanted_in_this_mission",
     GameManager::Global_list_inventory_names_on_scene,
     GameManager::add_to_list_inventory_names_on_scene,
     GameManager::save_list_inventory_names_on_scene,
     GameManager::remove_list_inventory_names_on_scene, true},
    {"soldiers", "list_soldier_names_on_scene", "soldier_nu_on_scene",
     GameManager::Global_list_soldier_names_on_scene,
     GameManager::add_to_list_soldier_names_on_scene, GameManager::save_list_soldier_names_on_scene,
     GameManager::remove_list_soldier_names_on_scene, true},
    {"bag", "my_invevtory_bag_by_name", "inventory_collected_in_current_mission",
     GameManager::my_invevtory_bag_by_name, GameManager::add_to_my_invevtory_bag_by_name,
     GameManager::save_my_invevtory_bag_by_name, GameManager::remove_my_invevtory_bag_by_name,
     false},
};

// GoogleTest finds this by argument-dependent lookup and prints the family's name in failure
// messages instead of the struct's bytes.
void PrintTo(const NameFamily& family, std::ostream* out) {
    *out << family.name;
}

class NameList : public GameState, public ::testing::WithParamInterface<NameFamily> {};

// The name generator ends each test's name in items, soldiers or bag. GoogleTest needs these to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Families, NameList, ::testing::ValuesIn(k_families),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins down how a stored string and a count become a list. The text is split at each underscore,
// so "man3_man17_" has three pieces, the last one empty: count 1 gives the first, 3 includes the
// empty piece, and 4 asks for more than there are and gives an empty list. A zero, negative or
// absent count also gives an empty list, as does text with no underscore at all. "_" with count 1
// reads as empty rather than as one empty name, yet the empty piece inside "a__b_" is kept.
TEST_P(NameList, ReadBack) {
    const NameFamily& family = GetParam();
    struct Row {
        std::optional<std::string> stored; // nullopt: list key absent
        std::optional<int> count;          // nullopt: count key absent
        Names expected;
    };
    const Row rows[] = {
        {"man3_man17_", 2, {"man3", "man17"}},
        {"man3_man17_", 1, {"man3"}},
        {"man3_man17_", 3, {"man3", "man17", ""}},
        {"man3_man17_", 4, {}},
        {"man3_man17_", 0, {}},
        {"man3_man17_", -1, {}},
        {"man3_man17_", std::nullopt, {}},
        {std::nullopt, 2, {}},
        {"x_", 1, {"x"}},
        {"_", 1, {}},
        {"x", 1, {}},
        {"", 1, {}},
        {"empty", 1, {}},
        {"man3", 1, {}},
        {"a__b_", 3, {"a", "", "b"}},
        {"a_b", 2, {"a", "b"}},
    };
    for (const Row& row : rows) {
        // A fresh store for each row, so that a key meant to be absent is not left over from the
        // row before.
        start_over();
        SCOPED_TRACE(row.stored.value_or("(absent)") + " count " +
                     (row.count ? std::to_string(*row.count) : "(absent)"));
        if (row.stored) store.set_string(family.list_key, *row.stored);
        if (row.count) store.set_int(family.count_key, *row.count);
        EXPECT_EQ(family.read(), row.expected);
    }
    // A list key holding another kind reads like an absent one.
    start_over();
    store.set_int(family.list_key, 5);
    store.set_int(family.count_key, 1);
    EXPECT_TRUE(family.read().empty());
}

// Appending leaves the count alone, so the names cannot be read back until the caller has stored a
// matching count; here that is 2.
TEST_P(NameList, AppendAddsNameAndSeparator) {
    const NameFamily& family = GetParam();
    family.append("man3");
    family.append("man17");
    EXPECT_EQ(store.get_string(family.list_key, ""), "man3_man17_");
    EXPECT_FALSE(store.has_key(family.count_key));
    store.set_int(family.count_key, 2);
    EXPECT_EQ(family.read(), (Names{"man3", "man17"}));
}

TEST_P(NameList, RebuildReplacesWholeList) {
    const NameFamily& family = GetParam();
    family.append("old");
    const Names names{"a", "b"};
    family.save(&names);
    EXPECT_EQ(store.get_string(family.list_key, ""), "a_b_");

    // An empty list and a null pointer differ: the empty one keeps the key with an empty string,
    // the null one deletes the key.
    const Names none;
    family.save(&none);
    EXPECT_TRUE(store.has_key(family.list_key));
    EXPECT_EQ(store.get_string(family.list_key, "absent"), "");
    store.set_int(family.count_key, 1);
    EXPECT_TRUE(family.read().empty());

    family.save(nullptr);
    EXPECT_FALSE(store.has_key(family.list_key));
}

// For items and soldiers the stored 1 becomes 0; for the bag it stays 1.
TEST_P(NameList, RemoveDeletesListAndZeroesOnlyItsOwnCount) {
    const NameFamily& family = GetParam();
    family.append("man1");
    store.set_int(family.count_key, 1);
    family.remove();
    EXPECT_FALSE(store.has_key(family.list_key));
    EXPECT_EQ(store.get_int(family.count_key, -1), family.remove_stores_zero_count ? 0 : 1);
}

// A name holding the separator would split into two on reading, so it is refused with one error
// line that names the list key. Saving is all or nothing: "b_c" also keeps the valid "man2" out,
// and the list stays "man1_".
TEST_P(NameList, NamesHoldingSeparatorAreRefused) {
    const NameFamily& family = GetParam();
    family.append("man1");
    family.append("a_b");
    EXPECT_EQ(errors.size(), 1u);
    const Names with_separator{"man2", "b_c"};
    family.save(&with_separator);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(store.get_string(family.list_key, ""), "man1_");
    for (const std::string& line : errors)
        EXPECT_NE(line.find(family.list_key), std::string::npos) << line;
}

// Flags are stored as the words True and False under the same separator rules as names, but their
// length is the soldiers' count, which appending and removing flags leave untouched.
TEST_F(GameState, FlagList) {
    GameManager::add_to_list_soldier_if_still_searching(true);
    GameManager::add_to_list_soldier_if_still_searching(false);
    EXPECT_EQ(store.get_string("list_soldier_if_still_searching", ""), "True_False_");
    EXPECT_FALSE(store.has_key("soldier_nu_on_scene"));

    struct Row {
        const char* stored;
        int count;
        Flags expected;
    };
    // Only the exact spelling "True" reads as true, so "true" and "TRUE" give false. With count 3
    // the empty piece after the last separator becomes a third flag, false; count 4 gives an empty
    // list.
    const Row rows[] = {
        {"True_False_", 2, {true, false}},
        {"True_False_", 3, {true, false, false}},
        {"True_False_", 4, {}},
        {"true_TRUE_True_", 3, {false, false, true}},
        {"True", 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stored) + " count " + std::to_string(row.count));
        store.set_string("list_soldier_if_still_searching", row.stored);
        store.set_int("soldier_nu_on_scene", row.count);
        EXPECT_EQ(GameManager::Global_list_soldier_if_still_searching(), row.expected);
    }

    const Flags flags{false, true, true};
    GameManager::save_list_soldier_if_still_searching(&flags);
    EXPECT_EQ(store.get_string("list_soldier_if_still_searching", ""), "False_True_True_");
    const Flags none;
    GameManager::save_list_soldier_if_still_searching(&none);
    EXPECT_EQ(store.get_string("list_soldier_if_still_searching", "absent"), "");

    // Removing the flags must not zero this count, because the soldiers' names are read by it too.
    store.set_int("soldier_nu_on_scene", 3);
    GameManager::remove_list_soldier_if_still_searching();
    EXPECT_FALSE(store.has_key("list_soldier_if_still_searching"));
    EXPECT_EQ(store.get_int("soldier_nu_on_scene", -1), 3);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace toni
