/*
 * Drives the mission-item bag from pickup to display and checks what it leaves behind. The fixture
 * loads a small player scene; tests then walk a body into a spawned item, call the pickup's
 * collision handler by hand, or pass a name straight to Collecting_Execution. Results are read
 * back from the static GameManager counters, the store, the slot images and the log label. Delays
 * are measured by counting frames of 1/60 s, so the timing tests depend on each step advancing by
 * that amount.
 */
#include "game/inventory/an_inventory.h"
#include "game/inventory/inventory_bag.h"
#include "game/inventory/register_inventory_types.h"
#include "game/player/register_player_types.h"
#include "game/shared/mission_items.h"
#include "game/state/GameManager.h"
#include "platform/core/scene_file.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/services.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "tests/support/test_world.h"

#include <algorithm>

namespace toni {
namespace {

using GM = GameManager;

constexpr double k_frame = 1.0 / 60.0;
const std::string k_collected_en = "Collected, comeback to our base";
const std::string k_collected_ar = "  لقد حصلنا عليها عد الى المقر ";
// The order must match k_mission_items, because spawn_item uses one index for both: type 4 takes
// the item_saw template and the name "Saw to cut some meat".
const char* const k_item_templates[] = {"item_coke_bag",  "item_secret_file",
                                        "item_money_bag", "item_nuclear_bag",
                                        "item_saw",       "item_shopping_bags"};

// The player with its bag panel and log label on a flat ground; mission items are spawned the
// way the level manager spawns them.
class BagTest : public testing::TestWorld {
protected:
    // The GameManager counters are static and outlive a test, so they are set here; a test that
    // needs other values overwrites them afterwards. Component types have to be registered before
    // the scene that uses them is loaded.
    BagTest() {
        install_services(world);
        register_platform_types();
        register_player_types(); // the Toni template carries the player's sequencer
        register_inventory_types();
        GM::inventory_collected_in_current_mission = 0;
        GM::inventory_wanted_in_this_mission = 1;
        world.load_scene_file_now(TONI_TEST_FIXTURES "/player_scene.json");
        step();
    }

    SceneObject& object(const std::string& path) const { return *world.find(path); }
    inventory_bag& bag() const { return *object("Toni").get_component<inventory_bag>(); }
    SceneObject& slot(int i) const { return *bag().inventory_panel->child(i); }
    SceneObject& panel() const { return *bag().inventory_panel; }
    SceneObject& label() const { return *bag().txt_Log; }
    std::string sprite(int i) const { return slot(i).get_component<Image>()->sprite(); }
    std::string label_text() const { return label().get_component<Text>()->text(); }

    SceneObject& spawn_item(size_t type, const Vec3& at) {
        SceneObject& proto = world.templates().get(k_item_templates[type]);
        SceneObject& copy = world.instantiate(proto, at, proto.rotation());
        copy.set_name(std::string(k_mission_items[type].english_name));
        return copy;
    }
    // Walks `who` along +x at 3 m/s for up to `seconds`, or until `done` holds.
    template <class Done>
    void walk(SceneObject& who, double seconds, Done done) {
        auto* body = who.get_component<Rigidbody>();
        // The condition is tested before each frame, so the frame that fulfils it is the last one
        // run. One frame moves the walker about 0.05 m (3 m/s for 1/60 s).
        for (double t = 0; t < seconds && !done(); t += k_frame) {
            body->set_velocity({3, body->velocity().y, 0});
            step();
        }
    }
    int lines(const std::string& text) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(BagTest, WalkingIntoAnItemCountsItOnceShowsItAndRemovesIt) {
    Ref<SceneObject> item = spawn_item(4, {1.5f, 0.6f, 0});
    walk(object("Toni"), 2.0, [&] { return lines("player got inventory") > 0; });
    ASSERT_EQ(lines("player got inventory"), 1);
    const double picked = std::find_if(log.begin(), log.end(), [](const LogLine& l) {
                              return l.text == "player got inventory";
                          })->game_time;

    EXPECT_EQ(GM::inventory_collected_in_current_mission, 1);
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", 0), 1);
    EXPECT_EQ(store.get_string("my_invevtory_bag_by_name", ""), "Saw to cut some meat_");
    EXPECT_TRUE(slot(0).active_self());
    EXPECT_EQ(sprite(0), "item_saw");
    EXPECT_TRUE(panel().active_self());
    // No language stored: the Arabic message, through the shaping component.
    EXPECT_TRUE(label().active_self());
    EXPECT_EQ(label().get_component<ArabicText>()->source_text(), k_collected_ar);

    // Walking on through it counts nothing more; it is gone 0.7 s after the pickup.
    while (item && world.time_seconds() < picked + 2) {
        EXPECT_EQ(item->name(), "Saw to cut some meat");
        // A duration of k_frame runs exactly one frame: t starts at 0, and after one step it
        // equals k_frame and the loop stops.
        walk(object("Toni"), k_frame, [] { return false; });
    }
    // Removed at the end of the first frame at or after the 0.7 s.
    EXPECT_GE(world.time_seconds(), picked + 0.7 - 1e-6);
    // Together the two bounds pin the removal to a single frame, about 42 frames after the pickup
    // (0.7 times 60).
    EXPECT_LT(world.time_seconds(), picked + 0.7 + k_frame);
    EXPECT_EQ(lines("player got inventory"), 1);
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 1);
    EXPECT_EQ(label_text(), shape_arabic(k_collected_ar));
}

// The position check proves that the stranger really reached the item, without which the untouched
// counters would prove nothing.
TEST_F(BagTest, OnlyThePlayersTagPicksAnItemUp) {
    Ref<SceneObject> item = spawn_item(0, {1.5f, 0.6f, 6});
    walk(object("stranger"), 1.5, [] { return false; });
    EXPECT_GT(object("stranger").position().x, 0.75f); // it walked into the item
    EXPECT_TRUE(item);
    EXPECT_EQ(lines("player got inventory"), 0);
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 0);
    EXPECT_FALSE(panel().active_self());
}

// The handler is called twice with no frame between, so the item cannot have been removed in the
// meantime and the pickup itself has to reject the second call. The component sits on the item's
// first child, not on its root.
TEST_F(BagTest, ASecondTouchBeforeTheItemGoesIsIgnored) {
    SceneObject& item = spawn_item(2, {5, 0.6f, 5});
    auto& pickup = *item.child(0)->get_component<an_inventory>();
    pickup.on_collision_enter(object("Toni"));
    pickup.on_collision_enter(object("Toni"));
    EXPECT_EQ(lines("player got inventory"), 1);
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 1);
    EXPECT_EQ(store.get_string("my_invevtory_bag_by_name", ""), "1 million $ money bag_");
}

// Three items are wanted and two taken, so slots 0 and 1 show their pictures, slot 2 is active
// with the empty one, and slots 3 to 5 stay hidden. The names are stored in pickup order, not
// catalogue order: type 5 comes before type 0.
TEST_F(BagTest, SlotsFillInPickupOrderAndThePanelShowsOneSlotPerWantedItem) {
    GM::inventory_wanted_in_this_mission = 3;
    const size_t order[] = {5, 0};
    for (size_t type : order)
        bag().Collecting_Execution(std::string(k_mission_items[type].english_name));
    EXPECT_EQ(sprite(0), "item_shopping_bags");
    EXPECT_EQ(sprite(1), "item_coke_bag");
    EXPECT_EQ(sprite(2), bag().Default_Sprite);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slot(i).active_self(), i < 3) << i;
    EXPECT_EQ(store.get_string("my_invevtory_bag_by_name", ""),
              "my Shopping bags_Stolen coke bag_");
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", 0), 2);
}

// Frames are counted from the first pickup: 120 + 179 = 299 leave the panel up and the 300th hides
// it at 5 s. Another 599 make 899, and the 900th empties the label at 15 s. The second pickup, at
// 2 s, extends neither delay.
TEST_F(BagTest, PanelGoesAfterFiveSecondsAndTheMessageIsEmptiedAfterFifteen) {
    store.set_string("Language", "EN");
    bag().Collecting_Execution("Stolen coke bag");
    EXPECT_EQ(label_text(), k_collected_en);
    run_frames(2 * 60);
    bag().Collecting_Execution("my Shopping bags"); // a burst: nothing is merged or cancelled
    run_frames(3 * 60 - 1);
    EXPECT_TRUE(panel().active_self());
    step();
    EXPECT_FALSE(panel().active_self()); // 5 s after the first pickup
    EXPECT_TRUE(slot(0).active_self());  // the slots keep their flags and pictures
    EXPECT_EQ(sprite(1), "item_shopping_bags");
    run_frames(10 * 60 - 1);
    EXPECT_EQ(label_text(), k_collected_en);
    step();
    EXPECT_EQ(label_text(), ""); // 15 s after the first message, although a second one shows
    EXPECT_TRUE(label().active_self());
}

TEST_F(BagTest, ANameOutsideTheCatalogueCountsAndShowsTheEmptyPicture) {
    // The slot is given another picture first, so finding Default_Sprite afterwards proves that
    // the bag wrote it.
    slot(0).get_component<Image>()->set_sprite("coin");
    bag().Collecting_Execution("a pen");
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 1);
    EXPECT_EQ(store.get_string("my_invevtory_bag_by_name", ""), "a pen_");
    EXPECT_TRUE(slot(0).active_self());
    EXPECT_EQ(sprite(0), bag().Default_Sprite);
    EXPECT_EQ(label().get_component<ArabicText>()->source_text(), k_collected_ar);
}

TEST_F(BagTest, ASeventhItemIsCountedWithoutASlot) {
    // With the count at 6 the next slot index would be 6, past the last slot, 5. The "coin"
    // pictures are markers that would reveal a write to an existing slot. The stored list is not
    // derived from the count, so it ends up with a single name.
    GM::inventory_collected_in_current_mission = 6;
    for (int i = 0; i < 6; ++i) {
        slot(i).set_active(true);
        slot(i).get_component<Image>()->set_sprite("coin");
    }
    bag().Collecting_Execution("Saw to cut some meat");
    EXPECT_EQ(GM::inventory_collected_in_current_mission, 7);
    EXPECT_EQ(store.get_int("inventory_collected_in_current_mission", 0), 7);
    EXPECT_EQ(store.get_string("my_invevtory_bag_by_name", ""), "Saw to cut some meat_");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sprite(i), "coin") << i;
    EXPECT_TRUE(panel().active_self());
    EXPECT_EQ(label().get_component<ArabicText>()->source_text(), k_collected_ar);
}

TEST_F(BagTest, ResetEmptiesAndHidesEverySlotAndThePanel) {
    GM::inventory_wanted_in_this_mission = 2;
    bag().Collecting_Execution("Saw to cut some meat");
    bag().reset_inventory_panel();
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(slot(i).active_self()) << i;
        EXPECT_EQ(sprite(i), bag().Default_Sprite) << i;
    }
    EXPECT_FALSE(panel().active_self());
}

TEST_F(BagTest, ItemTypesAreCatalogueIndexesCaseSensitively) {
    for (size_t i = 0; i < k_mission_items.size(); ++i)
        EXPECT_EQ(bag().index_of_inventory_type(std::string(k_mission_items[i].english_name)),
                  static_cast<int>(i));
    // Among these names are a changed capital, a trailing space and an empty string, so a lookup
    // that trimmed or ignored case would fail here.
    for (const char* name : {"stolen coke bag", "Saw to cut some meat ", "", "Civillian"})
        EXPECT_EQ(bag().index_of_inventory_type(name), inventory_bag::k_no_type) << name;
}

} // namespace
} // namespace toni
