/*
 * Checks how a level manager chooses and places what a mission contains, and how it clears objects
 * away by name. The generator is shared state, so many tests seed it, make the expected draws
 * themselves, seed it again and run the real code; one extra draw at the end shows whether both
 * consumed the same number. Counts, index lists and mission texts are tested on bare managers,
 * while the build tests load whole scenes and compare names, positions and log lines with the
 * replayed draws.
 */
#include "game/missions/Scene14_2Manager.h"
#include "game/missions/SceneAManager.h"
#include "game/shared/mission_items.h"
#include "game/state/GameManager.h"
#include "platform/core/random.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>

namespace toni {
namespace {

using GM = GameManager;

// The value itself does not matter, only that a replay and the code under test start from the same
// one.
constexpr uint64_t k_seed = 2024;

// ---- count tables

struct CountCase {
    bool city; // SceneAManager, else Scene14_2Manager
    bool soldiers;
    int mission;
    int low, high; // inclusive
    // This matters even where low equals high: a count that draws moves the generator on and so
    // changes what later picks return.
    bool draws;    // the count takes one draw from the generator
};

std::unique_ptr<LevelManager> make_manager(bool city) {
    if (city) return std::make_unique<SceneAManager>();
    return std::make_unique<Scene14_2Manager>();
}

class CountTest : public testing::TestWorld, public ::testing::WithParamInterface<CountCase> {};

// The widest band, 20 to 25, has six values, so 300 counts practically surely hit them all.
// Comparing lowest, highest and number of distinct values then proves the band has no gaps and
// nothing outside it.
TEST_P(CountTest, CountsComeFromTheirBand) {
    const CountCase& c = GetParam();
    const auto manager = make_manager(c.city);
    auto count = [&] {
        return c.soldiers ? manager->create_level_soldier_Count(c.mission)
                          : manager->create_level_inventory_Count(c.mission);
    };
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) seen.insert(count());
    EXPECT_EQ(*seen.begin(), c.low);
    EXPECT_EQ(*seen.rbegin(), c.high);
    EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1);

    // A fixed count leaves the generator alone; a drawn one takes exactly one draw.
    seed_random(k_seed);
    count();
    // This probe reveals the generator's position after the count; its wide range makes an
    // accidental match with another position very unlikely.
    const int after = random_range(0, 1 << 30);
    seed_random(k_seed);
    // Stands in for the count's own draw. The bounds differ from the real ones, so this relies on
    // a draw moving the generator on equally whatever its range.
    if (c.draws) random_range(0, 2);
    EXPECT_EQ(random_range(0, 1 << 30), after);
    EXPECT_TRUE(log.empty());
}

// Rows sit on both sides of each band edge, such as missions 10 and 11 or 20 and 21, where an
// off-by-one would show. Missions 300 and 500 show that the last bands have no upper end.
INSTANTIATE_TEST_SUITE_P(
    City, CountTest,
    ::testing::Values(
        CountCase{true, false, 1, 1, 1, false}, CountCase{true, false, 10, 1, 1, false},
        CountCase{true, false, 11, 1, 2, true}, CountCase{true, false, 20, 1, 2, true},
        CountCase{true, false, 21, 2, 3, true}, CountCase{true, false, 300, 2, 3, true},
        CountCase{true, true, 1, 5, 9, true}, CountCase{true, true, 3, 5, 9, true},
        CountCase{true, true, 4, 10, 14, true}, CountCase{true, true, 6, 10, 14, true},
        CountCase{true, true, 7, 15, 18, true}, CountCase{true, true, 9, 15, 18, true},
        CountCase{true, true, 10, 18, 21, true}, CountCase{true, true, 12, 18, 21, true},
        CountCase{true, true, 13, 20, 25, true}, CountCase{true, true, 22, 20, 25, true},
        CountCase{true, true, 500, 20, 25, true}));

// Item counts are fixed here and leave the generator alone, but soldier counts draw even for
// missions 1 to 3, where the only result is 1.
INSTANTIATE_TEST_SUITE_P(
    SecondScene, CountTest,
    ::testing::Values(
        CountCase{false, false, 1, 1, 1, false}, CountCase{false, false, 20, 1, 1, false},
        CountCase{false, false, 21, 2, 2, false}, CountCase{false, false, 90, 2, 2, false},
        CountCase{false, true, 1, 1, 1, true}, CountCase{false, true, 3, 1, 1, true},
        CountCase{false, true, 4, 1, 2, true}, CountCase{false, true, 6, 1, 2, true},
        CountCase{false, true, 7, 1, 3, true}, CountCase{false, true, 12, 1, 3, true},
        CountCase{false, true, 13, 2, 3, true}, CountCase{false, true, 15, 2, 3, true},
        CountCase{false, true, 16, 2, 4, true}, CountCase{false, true, 21, 2, 4, true},
        CountCase{false, true, 22, 3, 5, true}, CountCase{false, true, 99, 3, 5, true}));

class CountErrorTest : public testing::TestWorld {};

// Both counts report the same text, so a soldier count also logs "inventory_count". They return 0
// before touching the generator, which the probe at the end confirms.
TEST_F(CountErrorTest, MissionsBelowOneCountNothingWithAnErrorLine) {
    for (bool city : {true, false}) {
        const auto manager = make_manager(city);
        for (int mission : {0, -4}) {
            log.clear();
            seed_random(k_seed);
            EXPECT_EQ(manager->create_level_inventory_Count(mission), 0);
            EXPECT_EQ(manager->create_level_soldier_Count(mission), 0);
            const std::string line =
                "error inventory_count || mission nu " + std::to_string(mission);
            ASSERT_EQ(log.size(), 2u);
            for (const LogLine& l : log) {
                EXPECT_EQ(l.text, line);
                EXPECT_EQ(l.level, LogLevel::error);
            }
            const int after = random_range(0, 1 << 30);
            seed_random(k_seed);
            EXPECT_EQ(random_range(0, 1 << 30), after);
        }
    }
}

// ---- index lists

class IndexListTest : public testing::TestWorld {};

TEST_F(IndexListTest, IndexesCountUpAndNothingBelowOne) {
    EXPECT_EQ(LevelManager::create_of_indexes_list(3), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(LevelManager::create_of_indexes_list(0).empty());
    EXPECT_TRUE(LevelManager::create_of_indexes_list(-2).empty());
}

// The order is fixed by the seed, so callers that replay the generator can predict it. The input
// is consumed: a caller that still needs its list has to keep a copy.
TEST_F(IndexListTest, ShuffleTakesOneDrawPerElementAndEmptiesItsInput) {
    std::vector<int> input{10, 11, 12, 13, 14, 15};
    seed_random(k_seed);
    const std::vector<int> result = LevelManager::Randmize_int_list(input);
    EXPECT_TRUE(input.empty());

    // Draw i picks from what is left, an index in [0, 6 - i).
    seed_random(k_seed);
    std::vector<int> left{10, 11, 12, 13, 14, 15}, expected;
    // For example, a first draw of 2 picks 12 and leaves 10, 11, 13, 14, 15; a second draw of 2
    // then picks 13, since the rest has moved down.
    for (int n = 6; n > 0; --n) {
        const int i = random_range(0, n);
        expected.push_back(left[static_cast<size_t>(i)]);
        left.erase(left.begin() + i);
    }
    EXPECT_EQ(result, expected);
    // Sorting gives the input back, so no value was lost or repeated.
    std::vector<int> sorted = result;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{10, 11, 12, 13, 14, 15}));

    std::vector<int> empty;
    EXPECT_TRUE(LevelManager::Randmize_int_list(empty).empty());
}

// ---- mission texts

struct TextCase {
    std::vector<std::string> names;
    // Empty means not compared; a real English text is never empty because it starts with "Find ".
    std::string english;
    std::string arabic;
};

// Arabic items are separated by a single space, where the English text puts " , " after each name.
std::string ar(size_t item) {
    return std::string(k_mission_items[item].arabic_description) + " ";
}
std::string en(size_t item) {
    return std::string(k_mission_items[item].english_name);
}

class MissionTextTest : public testing::TestWorld {};

TEST_F(MissionTextTest, TextsListTheMissionItems) {
    const std::string find_ar = "ابحث عن ";
    // Holds eight names despite its name; `with` appends the ninth and tenth.
    std::vector<std::string> nine(8, en(5));
    // Names have to match the catalogue exactly to appear in Arabic. One trailing space is enough
    // to lose the Arabic entry, while the English text copies the name as it stands.
    std::vector<TextCase> cases = {
        {{}, "Find ", find_ar},
        {{en(0), en(5)}, "Find " + en(0) + " , " + en(5) + " , ", find_ar + ar(0) + ar(5)},
        // A name outside the catalogue is listed in English only.
        {{"a pen", en(4)}, "Find a pen , " + en(4) + " , ", find_ar + ar(4)},
        {{en(4) + " "}, "Find " + en(4) + "  , ", find_ar},
    };
    // Eight names take 56 of the 60 steps: the ninth is compared with entries 0 to 2 only.
    std::string eight_ar = find_ar;
    for (int i = 0; i < 8; ++i) eight_ar += ar(5);
    auto with = [&](std::vector<std::string> names, const std::string& more) {
        names.push_back(more);
        names.push_back(en(0)); // a tenth name is never looked at
        return names;
    };
    // Entry 1 lies within the ninth name's last comparisons, so it is still listed.
    cases.push_back({with(nine, en(1)), "", eight_ar + ar(1)});
    // Entry 3 is the first one out of reach, so the ninth name adds nothing although it is in the
    // catalogue.
    cases.push_back({with(nine, en(3)), "", eight_ar});

    SceneAManager manager;
    for (const TextCase& c : cases) {
        manager.list_inventory_names_on_scene = c.names;
        if (!c.english.empty()) {
            EXPECT_EQ(manager.get_mission_text_EN(7), c.english);
        }
        EXPECT_EQ(manager.get_mission_text_AR(7), c.arabic) << c.names.size() << " names";
    }
}

// ---- builds in the shipped scenes

class MissionBuildTest : public testing::MissionWorld {
protected:
    // The shuffle of 0 .. n - 1 that Randmize_int_list draws.
    static std::vector<int> replay_shuffle(int n) {
        std::vector<int> left(static_cast<size_t>(n)), out;
        std::iota(left.begin(), left.end(), 0);
        // One draw per element, including the last from [0, 1), whose result is certain. Leaving
        // that one out would shift every later draw of a replay.
        while (!left.empty()) {
            const int i = random_range(0, static_cast<int>(left.size()));
            out.push_back(left[static_cast<size_t>(i)]);
            left.erase(left.begin() + i);
        }
        return out;
    }
    static float distance_xz(const Vec3& a, const Vec3& b) {
        return glm::length(Vec2(a.x - b.x, a.z - b.z));
    }
};

TEST_F(MissionBuildTest, CityBuildDrawsInTheGamesOrder) {
    // Item types, item points, soldier count, soldier types, soldier points, civilian count,
    // civilian types, civilian points (mission 1 draws no item count).
    seed_random(k_seed);
    // Whole lists are shuffled even though mission 1 uses one item, so the number of draws does
    // not depend on how many objects are spawned. The build takes 6 + 21 + 1 + 25 + 41 + 1 + 25 +
    // 24 = 144 draws.
    const auto item_types = replay_shuffle(6);
    const auto item_points = replay_shuffle(21);
    // The upper bound is exclusive: this gives 5 to 9, the band of missions 1 to 3.
    const int soldiers = random_range(5, 10);
    const auto soldier_types = replay_shuffle(25);
    const auto soldier_points = replay_shuffle(41);
    const int civilians = random_range(10, 25);
    // The results of the two civilian shuffles are not compared, but their 49 draws have to be
    // taken for next_draw to line up.
    replay_shuffle(25);
    replay_shuffle(24);
    const int next_draw = random_range(0, 1 << 30);

    seed_random(k_seed);
    start_scene("1");
    const LevelManager& m = manager();
    auto& city = static_cast<const SceneAManager&>(m);

    // Types and points are paired by position in their shuffled lists: the first type goes to the
    // first point, and so on.
    const std::string item = en(static_cast<size_t>(item_types[0]));
    ASSERT_EQ(m.list_inventory_names_on_scene, std::vector<std::string>{item});
    const auto spawned = named(item);
    ASSERT_EQ(spawned.size(), 1u);
    const Vec3 point = m.inventory_points_trans[static_cast<size_t>(item_points[0])]->position();
    // Only x and z come from the point; its own height is replaced by the spawn height.
    EXPECT_EQ(spawned[0]->position(), Vec3(point.x, LevelManager::k_spawn_height, point.z));
    EXPECT_TRUE(logged("instantiate  inventory name = " + item + " at point index " +
                       std::to_string(item_points[0])));

    ASSERT_EQ(static_cast<int>(m.list_soldier_names_on_scene.size()), soldiers);
    for (int k = 0; k < soldiers; ++k) {
        // Indexes start at 0 but names at 1, so index 0 is "man1" while the log line below keeps
        // the 0.
        const std::string name = "man" + std::to_string(soldier_types[k] + 1);
        EXPECT_EQ(m.list_soldier_names_on_scene[k], name);
        const auto found = named(name);
        ASSERT_EQ(found.size(), 1u) << name;
        // Soldiers are compared on the ground plane within a small tolerance, so their height may
        // differ from that of the patrol point.
        EXPECT_LT(
            distance_xz(found[0]->position(), m.patrol_points_trans[soldier_points[k]]->position()),
            0.01f)
            << name;
        EXPECT_TRUE(logged("instantiate soldier index = " + std::to_string(soldier_types[k]) +
                           " at point index " + std::to_string(soldier_points[k])));
    }
    EXPECT_EQ(GM::Civillian_in_scene, civilians);
    EXPECT_EQ(count_named("Civillian"), civilians);
    EXPECT_EQ(city.Civillians.size(), 25u);
    // Nothing else drew during the build.
    EXPECT_EQ(random_range(0, 1 << 30), next_draw);
}

TEST_F(MissionBuildTest, SpawnsNeverShareATemplateOrAPointAndStandAtTheSpawnHeight) {
    for (int run = 0; run < 3; ++run) {
        seed_random(k_seed + static_cast<uint64_t>(run));
        if (run > 0) {
            // Runs 1 and 2 rebuild as missions 23 and 33, which fall in the last bands, where a
            // repeated template or point would be likeliest to show.
            add_reloader(13 + 10 * run, false).armed = true; // 20 to 25 soldiers, 1 to 3 items
            run_frames(3);
        } else {
            start_scene("1");
        }
        const LevelManager& m = manager();
        std::set<std::string> names(m.list_soldier_names_on_scene.begin(),
                                    m.list_soldier_names_on_scene.end());
        // The set drops repeats, so equal sizes mean that no name was used twice.
        EXPECT_EQ(names.size(), m.list_soldier_names_on_scene.size());
        std::set<std::tuple<float, float>> soldier_spots, item_spots;
        for (const std::string& name : names) {
            const Vec3 p = named(name).at(0)->position();
            // Rounded to whole units so that two soldiers put on the same point count as one spot
            // even if they have moved apart slightly.
            soldier_spots.insert({std::round(p.x), std::round(p.z)});
        }
        EXPECT_EQ(soldier_spots.size(), names.size());
        std::set<std::string> items;
        for (const std::string& name : m.list_inventory_names_on_scene) {
            items.insert(name);
            const Vec3 p = named(name).at(0)->position();
            item_spots.insert({p.x, p.z});
            EXPECT_FLOAT_EQ(p.y, LevelManager::k_spawn_height);
        }
        EXPECT_EQ(items.size(), m.list_inventory_names_on_scene.size());
        EXPECT_EQ(item_spots.size(), items.size());
    }
}

TEST_F(MissionBuildTest, MissionZeroHasNothingToCollectOrFightButCivilians) {
    start_scene("1");
    for (int i = 0; i < 60 * 9 && !GM::GAME_STARTED; ++i) step();
    // Noted before the reload because the civilians already there stay; the checks below look at
    // how many were added, 10 to 24.
    const int civilians = count_named("Civillian");
    log.clear();
    add_reloader(0, false).armed = true;
    run_frames(3);
    const std::string line = "error inventory_count || mission nu 0";
    const auto texts = log_texts();
    // One line from the item count and one from the soldier count.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 2);
    EXPECT_TRUE(logged("READY"));
    EXPECT_EQ(GM::inventory_wanted_in_this_mission, 0);
    EXPECT_TRUE(manager().list_inventory_names_on_scene.empty());
    EXPECT_TRUE(manager().list_soldier_names_on_scene.empty());
    EXPECT_GE(count_named("Civillian") - civilians, 10);
    EXPECT_LE(count_named("Civillian") - civilians, 24);
    EXPECT_EQ(text_of("Canvas/level_panel/title"), "Mission 0");
}

TEST_F(MissionBuildTest, SecondSceneBuildsOneSoldierAndNoCivilians) {
    seed_random(k_seed);
    const auto item_types = replay_shuffle(6);
    replay_shuffle(21);
    random_range(1, 2); // the soldier count draws although it is always 1
    const auto soldier_types = replay_shuffle(25);
    replay_shuffle(41);
    // This probe comes straight after the soldier points: the second scene makes no civilian
    // draws, so its build ends after 94.
    const int next_draw = random_range(0, 1 << 30);

    seed_random(k_seed);
    start_scene("14");
    const LevelManager& m = manager();
    EXPECT_EQ(m.Testing, "Making better performance on Android");
    EXPECT_EQ(m.Player_anim.get(), object("Toni").get_component<Animator>());
    EXPECT_EQ(m.list_inventory_names_on_scene,
              std::vector<std::string>{en(static_cast<size_t>(item_types[0]))});
    EXPECT_EQ(m.list_soldier_names_on_scene,
              std::vector<std::string>{"man" + std::to_string(soldier_types[0] + 1)});
    EXPECT_EQ(count_named("Civillian"), 0);
    EXPECT_EQ(random_range(0, 1 << 30), next_draw);
    EXPECT_EQ(SceneAManager().Testing, "test shooting");
}

// ---- the destroy sequence

struct Waiter : Behaviour {
    bool done = false;
};

// The names are taken by value because a coroutine outlives the call that starts it. The manager
// and the waiter are held by reference, so both have to exist until the sequence ends.
Sequence destroy_then_note(LevelManager& m, Waiter& w, std::vector<std::string> names) {
    co_await run(m.Destroy_SceneObjects_by_name_list(std::move(names)));
    w.done = true;
}

// Covers the awkward names together: one shared by two objects, one whose object is inactive and
// one that nothing has. The last two are passed over without stopping the sequence.
TEST_F(MissionBuildTest, DestroySequenceTakesOneActiveObjectPerNameAndEndsNextFrame) {
    auto& owner = world.create_object("owner");
    auto& m = owner.add_component<SceneAManager>();
    m.set_enabled(false); // no start hook: this manager only runs the sequence
    auto& waiter = owner.add_component<Waiter>();
    // A Ref turns false once its object is destroyed, which lets the checks below tell a marked
    // object from one that is gone.
    Ref<SceneObject> first = world.create_object("man3"), second = world.create_object("man3");
    Ref<SceneObject> hidden = world.create_object("man7");
    hidden->set_active(false);
    step();

    owner.get_component<Waiter>()->start_sequence(
        destroy_then_note(m, waiter, {"man3", "man7", "nobody"}));
    EXPECT_TRUE(first && second && hidden); // marked, gone at the end of the frame
    EXPECT_FALSE(waiter.done);
    step();
    EXPECT_TRUE(waiter.done); // 1/60 s >= 0.01 s
    EXPECT_FALSE(first);      // the earliest created of the two
    EXPECT_TRUE(second);
    EXPECT_TRUE(hidden); // inactive objects are never found
}

} // namespace
} // namespace toni
