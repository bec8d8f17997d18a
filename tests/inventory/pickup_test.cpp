/*
 * Exercises the player's own pickups, tagged trigger spheres that playerinventory takes on touch.
 * The main fixture loads a small player scene, puts a sphere at the player's feet and runs two
 * frames so that physics reports the touch; tests then read the component's list and count, the
 * slot images, the label and the skies. Skulls switch the sky instead of being taken. The count
 * picks the next slot, and resetting the panel leaves it alone. A second fixture writes small
 * scene files and checks which ones the loader refuses.
 */
#include "game/inventory/pickup_types.h"
#include "game/inventory/playerinventory.h"
#include "game/inventory/register_inventory_types.h"
#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"
#include "platform/core/layers.h"
#include "platform/core/scene_file.h"
#include "platform/physics/collider.h"
#include "platform/runtime/services.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <unistd.h>

namespace toni {
namespace {

using GM = GameManager;

const std::string k_skull_warning = "Oooh ! don't touch skulls again it contains Voodoo";

// The player with its pickup panel, log label and skies on a flat ground; pickups are body-less
// trigger spheres on layer 2 put where the player stands, so that the next physics step
// touches them.
class PickupTest : public testing::TestWorld {
protected:
    PickupTest() {
        install_services(world);
        register_platform_types();
        register_player_types(); // the Toni template carries the player's sequencer
        register_inventory_types();
        // The wanted count is static and outlives a test. At 0 the panel shows only as many slots
        // as were taken, and tests that need extra empty slots raise it.
        GM::inventory_wanted_in_this_mission = 0;
        world.load_scene_file_now(TONI_TEST_FIXTURES "/player_scene.json");
        step();
    }

    SceneObject& object(const std::string& path) const { return *world.find(path); }
    SceneObject& toni() const { return object("Toni"); }
    playerinventory& inv() const { return *toni().get_component<playerinventory>(); }
    SceneObject& slot(int i) const { return *inv().inventory_panel->child(i); }
    std::string sprite(int i) const { return slot(i).get_component<Image>()->sprite(); }
    SceneObject& panel() const { return *inv().inventory_panel; }
    SceneObject& label() const { return *inv().txt_Log; }
    std::string label_text() const { return label().get_component<Text>()->text(); }
    // The label holds two texts, the source given to ArabicText and the shaped form in Text, so
    // Arabic tests must choose which one they compare.
    std::string label_source() const { return label().get_component<ArabicText>()->source_text(); }
    SceneObject& sky(const char* name) const { return *object("Sky").find_child(name); }

    // A pickup at the player's feet, touched at the next physics step.
    SceneObject& place(const std::string& name, const std::string& tag) {
        SceneObject& o = world.create_object(name);
        o.set_tag(tag);
        o.set_layer(k_ignore_raycast_layer);
        // With its radius of 0.5 the sphere spans 0.1 to 1.1 above the player's position, so it
        // overlaps a player who stands still.
        o.set_position(toni().position() + Vec3(0, 0.6f, 0));
        auto& sphere = o.add_component<SphereCollider>();
        sphere.is_trigger = true;
        sphere.radius = 0.5f;
        return o;
    }
    // Two frames: at 60 frames a second at least one of them runs a physics step.
    void touch() { run_frames(2); }
    // Places a pickup, lets the player touch it and gives the game time of the touch.
    double take(const std::string& name, const std::string& tag) {
        place(name, tag);
        const size_t before = log.size();
        touch();
        // The first line logged during the touch gives its time; -1 means that nothing was logged,
        // which callers needing the time must rule out.
        return before < log.size() ? log[before].game_time : -1.0;
    }
    int lines(const std::string& text) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // Runs frames up to game time t, checking `holds` before each.
    template <class Holds>
    void run_until(double t, Holds holds) {
        // Comparing ticks rather than seconds keeps floating-point rounding from adding or
        // dropping a frame. The condition is not checked at time t itself, so a caller can assert
        // the changed state right after the call.
        while (world.now_ticks() < seconds_to_ticks(t)) {
            // A failed ASSERT leaves only this helper, and the calling test carries on.
            ASSERT_TRUE(holds()) << "at " << world.time_seconds() << " s";
            step();
        }
    }
    void english() { store.set_string("Language", "EN"); }
};

// ---- the kinds, by tag

struct KindCase {
    const char* name;
    const char* tag;
    const char* line;    // the debug line of the kind
    const char* message; // shown for 15 s
    const char* sprite;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case readably when it
// fails.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name << " tagged " << c.tag;
}

class PickupKindTest : public PickupTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PickupKindTest, IsTakenIntoTheFirstSlotAndNamedOnTheLogPanel) {
    const KindCase c = GetParam();
    english();
    Ref<SceneObject> pickup = place(c.name, c.tag);
    touch();
    EXPECT_EQ(lines(c.line), 1);
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 1);
    EXPECT_EQ(inv().my_invevtory_bag_by_name, std::vector<std::string>{c.name});
    EXPECT_TRUE(slot(0).active_self());
    EXPECT_EQ(sprite(0), c.sprite);
    for (int i = 1; i < playerinventory::k_slots; ++i) EXPECT_FALSE(slot(i).active_self()) << i;
    EXPECT_TRUE(panel().active_self());
    EXPECT_TRUE(label().active_self());
    EXPECT_EQ(label_text(), c.message);
    EXPECT_FALSE(pickup) << "destroyed at the end of the frame it was touched in";
    // The mission's own count and stored list are the item bag's, not touched here.
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 0);
    EXPECT_FALSE(store.has_key("my_invevtory_bag_by_name"));
    EXPECT_FALSE(sky("SkyNight").active_self());
}

// The tag gives the kind and the message, the name the picture.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PickupKindTest,
    ::testing::Values(KindCase{"Coin_green", "coin", "Player earned coin", "Player Collected coin",
                               "pickup_coin_green"},
                      KindCase{"lamp", "lamp", "Player got a lamp", "Player Collected lamp",
                               "pickup_lamp"},
                      KindCase{"jar_cup_red", "jar", "Player got a jar", "Player Collected jar",
                               "pickup_jar_cup_red"},
                      KindCase{"Coin_blue", "jar", "Player got a jar", "Player Collected jar",
                               "pickup_coin_blue"},
                      KindCase{"jar_small_yellow", "lamp", "Player got a lamp",
                               "Player Collected lamp", "pickup_jar_small_yellow"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + info.param.tag; });

TEST_F(PickupTest, OtherTagsAreIgnored) {
    // "Coin", "coins" and "Skull" are near misses: they show that the tag has to match whole and
    // in its exact case.
    for (const char* tag : {"gate", "Enemy", "Player", "Untagged", "Coin", "coins", "Skull", ""}) {
        SCOPED_TRACE(tag);
        const size_t lines_before = log.size();
        Ref<SceneObject> other = place(std::string("thing_") + tag, tag);
        touch();
        EXPECT_TRUE(other);
        EXPECT_EQ(log.size(), lines_before);
        // An ignored thing survives the touch, so it is removed here before the next one is put in
        // the same place.
        world.destroy(*other);
    }
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 0);
    EXPECT_TRUE(inv().my_invevtory_bag_by_name.empty());
    EXPECT_FALSE(panel().active_self());
    EXPECT_FALSE(label().active_self());
    EXPECT_FALSE(sky("SkyNight").active_self());
}

// ---- the type table

TEST_F(PickupTest, TypeTableLookupIsExactAndCaseSensitive) {
    struct Lookup {
        const char* name;
        int index;
    };
    // The families occupy blocks of six indexes: coins 0 to 5, big jars 6 to 11, cups 12 to 17,
    // small jars 18 to 23, then the lamp at 24. 999 is the answer for no match, and a mere prefix
    // gets it too, such as Coin_black for Coin_black_evil.
    const Lookup cases[] = {
        {"Coin_black_evil", 0},
        {"Coin_blue", 1},
        {"Coin_yellow", 5},
        {"jar_big_black", 6},
        {"jar_big_yellow", 11},
        {"jar_cup_black", 12},
        {"jar_cup_yellow", 17},
        {"jar_small_black", 18},
        {"jar_small_yellow", 23},
        {"lamp", 24},
        {"Coin_black", 999},
        {"coin_blue", 999},
        {"Lamp", 999},
        {"lamp ", 999},
        {"jar_big", 999},
        {"skull", 999},
        {"", 999},
        {"Coin_green(Clone)", 999},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(inv().index_of_inventory_type(c.name), c.index) << c.name;
    // Each name must come back as its own position, so a name listed twice in the table would fail
    // on its second entry.
    for (size_t i = 0; i < k_pickup_types.size(); ++i)
        EXPECT_EQ(inv().index_of_inventory_type(std::string(k_pickup_types[i])),
                  static_cast<int>(i));
}

TEST_F(PickupTest, TheTemplatesSpritesPictureTheTypesInTableOrder) {
    ASSERT_EQ(inv().inventory_Sprites.size(), k_pickup_types.size());
    for (size_t i = 0; i < k_pickup_types.size(); ++i) {
        std::string wanted = "pickup_" + std::string(k_pickup_types[i]);
        // Sprite names are the type names in lower case with a prefix: Coin_black_evil is pictured
        // by pickup_coin_black_evil. The lambda takes unsigned char because tolower is undefined
        // for most negative values.
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_EQ(inv().inventory_Sprites[i], wanted) << i;
    }
    EXPECT_EQ(inv().Default_Sprite, "slot_empty");
}

// ---- slots

TEST_F(PickupTest, SlotsFillInPickupOrderWhateverTheKind) {
    take("lamp", "lamp");
    take("Coin_pink", "coin");
    take("jar_big_blue", "jar");
    EXPECT_EQ(sprite(0), "pickup_lamp");
    EXPECT_EQ(sprite(1), "pickup_coin_pink");
    EXPECT_EQ(sprite(2), "pickup_jar_big_blue");
    for (int i = 0; i < playerinventory::k_slots; ++i) EXPECT_EQ(slot(i).active_self(), i < 3) << i;
    EXPECT_EQ(inv().my_invevtory_bag_by_name,
              (std::vector<std::string>{"lamp", "Coin_pink", "jar_big_blue"}));
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 3);
}

TEST_F(PickupTest, ANinthPickupIsTakenButChangesNoSlot) {
    english();
    // The first eight table entries are taken in order, so slot i must show sprite i. They all
    // carry the coin tag although entries 6 and 7 are jars, which makes no difference to the
    // picture.
    for (int i = 0; i < playerinventory::k_slots; ++i)
        take(std::string(k_pickup_types[static_cast<size_t>(i)]), "coin");
    for (int i = 0; i < playerinventory::k_slots; ++i) {
        EXPECT_TRUE(slot(i).active_self()) << i;
        EXPECT_EQ(sprite(i), inv().inventory_Sprites[static_cast<size_t>(i)]) << i;
    }
    for (const char* name : {"lamp", "jar_cup_green"}) {
        SCOPED_TRACE(name);
        run_seconds(16); // the panel and the message are gone again
        Ref<SceneObject> pickup = place(name, "jar");
        touch();
        EXPECT_FALSE(pickup);
        EXPECT_TRUE(panel().active_self());
        EXPECT_EQ(label_text(), "Player Collected jar");
        for (int i = 0; i < playerinventory::k_slots; ++i)
            EXPECT_EQ(sprite(i), inv().inventory_Sprites[static_cast<size_t>(i)]) << i;
    }
    // Eight and two more: the count goes on past the slots, and the list keeps the extra names at
    // indexes 8 and 9.
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 10);
    ASSERT_EQ(inv().my_invevtory_bag_by_name.size(), 10u);
    EXPECT_EQ(inv().my_invevtory_bag_by_name[8], "lamp");
    EXPECT_EQ(inv().my_invevtory_bag_by_name[9], "jar_cup_green");
}

TEST_F(PickupTest, ANameOutsideTheTableFillsItsSlotWithTheEmptyPicture) {
    // A marker picture, so that Default_Sprite in slot 1 proves a write by the pickup.
    slot(1).get_component<Image>()->set_sprite("coin");
    take("Coin_green", "coin");
    Ref<SceneObject> odd = place("Coin_gold", "coin");
    touch();
    EXPECT_FALSE(odd);
    EXPECT_TRUE(slot(1).active_self());
    EXPECT_EQ(sprite(1), inv().Default_Sprite);
    EXPECT_EQ(sprite(0), "pickup_coin_green");
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 2);
    EXPECT_EQ(inv().my_invevtory_bag_by_name.back(), "Coin_gold");
    EXPECT_EQ(lines("Player earned coin"), 2);
}

TEST_F(PickupTest, APickupIsTakenOnceThoughItLivesUntilTheEndOfTheFrame) {
    Ref<SceneObject> pickup = place("jar_big_green", "jar");
    // One long frame: ten physics steps with the player inside the pickup, which goes only
    // when the frame ends.
    step(0.2);
    EXPECT_FALSE(pickup);
    EXPECT_EQ(lines("Player got a jar"), 1);
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 1);
    EXPECT_EQ(inv().my_invevtory_bag_by_name, std::vector<std::string>{"jar_big_green"});
    EXPECT_FALSE(slot(1).active_self());
    run_frames(30);
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 1);
}

TEST_F(PickupTest, WithWantedItemsTheShownPanelHoldsOneSlotPerItemAtLeast) {
    struct Case {
        int wanted;
        int pickups;
        int shown; // active slots while the panel shows
    };
    // The slots shown come to the larger of wanted and taken, capped at the eight there are: 1
    // wanted and 2 taken show 2, while 9 wanted and 1 taken show 8.
    for (const Case c : {Case{0, 1, 1}, Case{0, 2, 2}, Case{2, 1, 2}, Case{3, 1, 3}, Case{1, 2, 2},
                         Case{9, 1, 8}}) {
        SCOPED_TRACE(::testing::Message() << c.wanted << " wanted, " << c.pickups << " taken");
        inv().reset_inventory_panel();
        // The reset does not touch the count, so it is set to 0 by hand; otherwise the next case
        // would start filling at a later slot.
        inv().inventory_collected_in_current_mission = 0;
        GM::inventory_wanted_in_this_mission = c.wanted;
        // All cases together take eight pickups of two frames each, about 0.27 s, so no earlier
        // five-second hide can fall into a later case.
        for (int k = 0; k < c.pickups; ++k) take("Coin_red", "coin");
        EXPECT_TRUE(panel().active_self());
        for (int i = 0; i < playerinventory::k_slots; ++i)
            EXPECT_EQ(slot(i).active_self(), i < c.shown) << i;
        for (int i = c.pickups; i < c.shown; ++i) EXPECT_EQ(sprite(i), inv().Default_Sprite) << i;
    }
}

// ---- timings, in game time

TEST_F(PickupTest, PanelShowsFiveSecondsAndTheMessageFifteenAfterTheEarliestPickup) {
    english();
    const double first = take("Coin_yellow", "coin");
    ASSERT_GT(first, 0);
    run_until(first + 2, [&] { return panel().active_self(); });
    take("lamp", "lamp"); // a burst: nothing is merged or cancelled
    // The lamp was taken about 2 s in, so its own five seconds would end near 7 s; the panel still
    // goes at 5 s, counted from the first pickup.
    run_until(first + 5, [&] { return panel().active_self(); });
    EXPECT_FALSE(panel().active_self());
    EXPECT_TRUE(slot(0).active_self()); // the slots keep their flags and pictures
    EXPECT_EQ(sprite(1), "pickup_lamp");
    // The lamp's message has replaced the coin's, yet it lasts only about 13 s, because the first
    // message's end empties whatever text is there.
    run_until(first + 15, [&] { return label_text() == "Player Collected lamp"; });
    EXPECT_EQ(label_text(), ""); // emptied by the first message's end, the label left on
    EXPECT_TRUE(label().active_self());
}

// The pickups give no Arabic of their own: the string table's Arabic for the English shows.
TEST_F(PickupTest, InArabicThePickupMessageShowsTheStringTablesArabic) {
    // The placeholder makes sure that the text seen later was put there by the pickup.
    label().get_component<Text>()->set_text("before");
    take("Coin_green", "coin"); // no language stored: Arabic
    EXPECT_TRUE(label().active_self());
    EXPECT_EQ(label_source(), "جمع اللاعب قطعة نقدية");
    // The source text is already set after the touch; one more frame is run before the shaped text
    // is compared.
    step();
    EXPECT_EQ(label_text(), shape_arabic("جمع اللاعب قطعة نقدية"));
    EXPECT_EQ(sprite(0), "pickup_coin_green");
}

// ---- the skull

TEST_F(PickupTest, ASkullBringsTheNightAndAWarningAndStays) {
    english();
    Ref<SceneObject> skull = place("skull_1", "skull");
    touch();
    // The newest line's time starts the five seconds that the warning stays, against fifteen for a
    // pickup's message.
    const double touched = log.back().game_time;
    EXPECT_EQ(lines("Night"), 1);
    EXPECT_TRUE(sky("SkyNight").active_self());
    EXPECT_FALSE(sky("SkyDay").active_self());
    EXPECT_EQ(label_text(), k_skull_warning);
    EXPECT_TRUE(skull);
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 0);
    EXPECT_TRUE(inv().my_invevtory_bag_by_name.empty());
    EXPECT_FALSE(panel().active_self());

    run_until(touched + 5, [&] { return label_text() == k_skull_warning; });
    EXPECT_EQ(label_text(), "");
    EXPECT_TRUE(sky("SkyNight").active_self()) << "nothing brings the day back";

    // Standing on it touches nothing more; stepping off and back on springs it again.
    run_seconds(1);
    EXPECT_EQ(lines("Night"), 1);
    const Vec3 on = toni().position();
    // Five metres is well beyond the sphere's radius of 0.5, and the touch() after it lets a
    // physics step see the player outside. Without that step the return would not be a new entry.
    toni().set_position(on + Vec3(5, 0, 0));
    touch();
    toni().set_position(on);
    touch();
    EXPECT_EQ(lines("Night"), 2);
    EXPECT_EQ(label_text(), k_skull_warning);
    EXPECT_TRUE(skull);
    EXPECT_TRUE(sky("SkyNight").active_self());
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 0);
    EXPECT_FALSE(panel().active_self());
}

TEST_F(PickupTest, InArabicTheSkullsWarningShowsTheStringTablesArabic) {
    take("skull_2", "skull");
    EXPECT_TRUE(sky("SkyNight").active_self());
    EXPECT_TRUE(label().active_self());
    EXPECT_EQ(label_source(), "أوه! لا تلمس الجماجم مرة أخرى، ففيها سحر الفودو");
}

// ---- reset

TEST_F(PickupTest, ResetEmptiesAndHidesThePanelButKeepsTheCount) {
    GM::inventory_wanted_in_this_mission = 3;
    take("Coin_blue", "coin");
    take("jar_cup_pink", "jar");
    inv().reset_inventory_panel();
    for (int i = 0; i < playerinventory::k_slots; ++i) {
        EXPECT_FALSE(slot(i).active_self()) << i;
        EXPECT_EQ(sprite(i), inv().Default_Sprite) << i;
    }
    EXPECT_FALSE(panel().active_self());
    EXPECT_EQ(inv().inventory_collected_in_current_mission, 2);
    EXPECT_EQ(inv().my_invevtory_bag_by_name.size(), 2u);

    // The next pickup goes to the slot after the last one used.
    GM::inventory_wanted_in_this_mission = 0;
    // The count is still 2, so the lamp goes to slot 2. With wanted back at 0, slots 0 and 1 stay
    // hidden; with 3 they would be shown as well.
    take("lamp", "lamp");
    EXPECT_TRUE(slot(2).active_self());
    EXPECT_EQ(sprite(2), "pickup_lamp");
    EXPECT_FALSE(slot(0).active_self());
    EXPECT_FALSE(slot(1).active_self());
}

// ---- the scene set-up it needs

class PickupSceneCheckTest : public testing::TestWorld {
protected:
    PickupSceneCheckTest() {
        install_services(world);
        register_platform_types();
        register_inventory_types();
    }
    // The load error of a scene with one player and the given pickup panel children and skies.
    std::string load_error(int slots, const std::string& skies, const std::string& sky_night) {
        std::string children;
        for (int i = 0; i < slots; ++i)
            children +=
                std::string(i ? "," : "") + R"({"name": "s", "components": [{"type": "Image"}]})";
        // The skies text is pasted in front of the panel object, so it has to end with a comma.
        // The number of slots and the SkyNight path are the other two things that vary.
        const std::string scene =
            R"({"objects": [)" + skies + R"({"name": "panel", "children": [)" + children +
            R"(]}, {"name": "label"}, {"name": "player", "components": [{"type": "playerinventory",
                "inventory_panel": "panel", "txt_Log": "label", "SkyNight": ")" +
            sky_night + R"(", "inventory_Sprites": [)" + sprites() + "]}]}]}";
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        const std::string path =
            ::testing::TempDir() + "pickup_scene_" + std::to_string(getpid()) + ".json";
        std::ofstream(path) << scene;
        try {
            world.load_scene_file_now(path);
        } catch (const SceneError& e) {
            // The file is removed on both ways out; an empty result stands for a scene that
            // loaded.
            std::remove(path.c_str());
            return e.what();
        }
        std::remove(path.c_str());
        return "";
    }
    static std::string sprites() {
        std::string out;
        // One entry per type, so that the length of the sprite list is not what gets a scene
        // refused.
        for (size_t i = 0; i < k_pickup_type_count; ++i) out += std::string(i ? "," : "") + "\"s\"";
        return out;
    }
};

TEST_F(PickupSceneCheckTest, APanelOfFewerThanEightSlotsOrASkyOutsideSkyIsRefused) {
    const std::string skies = R"({"name": "Sky", "children": [{"name": "Night"}]}, )";
    const std::string elsewhere = R"({"name": "Skies", "children": [{"name": "Night"}]}, )";
    const std::string nested =
        R"({"name": "World", "children": [{"name": "Sky", "children": [{"name": "Night"}]}]}, )";
    // The accepted scene comes first and shows that each later refusal is due to the one thing
    // changed: seven slots, a parent with another name, a Sky that is not at the root, or the Sky
    // object itself instead of one of its children.
    EXPECT_EQ(load_error(8, skies, "Sky/Night"), "");
    EXPECT_NE(load_error(7, skies, "Sky/Night").find("needs 8 slot children, has 7"),
              std::string::npos);
    EXPECT_NE(load_error(8, elsewhere, "Skies/Night").find("field 'SkyNight'"), std::string::npos);
    EXPECT_NE(load_error(8, nested, "World/Sky/Night").find("field 'SkyNight'"), std::string::npos);
    EXPECT_NE(load_error(8, skies, "Sky").find("field 'SkyNight'"), std::string::npos);
}

} // namespace
} // namespace toni
