/*
 * Plays the city scene once per language row and follows the FeedbackBoard through a whole
 * mission: the objective points at the listed item, turns to the gate once the item is collected,
 * and reaching the gate raises the banner. play() has to come first, because the language is
 * stored before the scene starts and the board is read once play has begun. The item is collected
 * by calling the bag component directly, not by walking to it.
 */
#include "game/inventory/inventory_bag.h"
#include "game/missions/LevelManager.h"
#include "game/state/GameManager.h"
#include "platform/core/feedback.h"
#include "tests/missions/mission_world.h"

#include <string>

namespace toni {
namespace {

using GM = GameManager;

struct LanguageRow {
    const char* stored;
    bool arabic;
    const char* back;
    const char* banner;
};

// The city in play in one language, with the player at the respawn point.
class GuidanceTest : public testing::MissionWorld,
                     public ::testing::WithParamInterface<LanguageRow> {
protected:
    void play() {
        store.set_string("Language", GetParam().stored);
        start_scene("1");
        for (int i = 0; i < 60 * 10 && !GM::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GM::GAME_STARTED);
        step();
    }
    FeedbackBoard& board() const { return *world.system<FeedbackBoard>(); }
    SceneObject& player() const { return *manager().Player; }
    // A frame can pass without a fixed step, so this steps until the count changes; otherwise
    // physics might not yet have seen the new position when the caller checks.
    void put_player(const Vec3& at) {
        player().set_position(at);
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }
};

TEST_P(GuidanceTest, TheObjectiveLeadsToTheItemThenToTheBaseAndTheBaseRaisesTheBanner) {
    play();
    const std::string& name = manager().list_inventory_names_on_scene.at(0);
    const SceneObject* item = world.find(name);
    ASSERT_NE(item, nullptr);
    // Kept as a reference because the checks after collecting and after reaching the gate read the
    // board's updated objective through it.
    const Objective& o = board().objective();
    ASSERT_TRUE(o.shown);
    EXPECT_EQ(o.right_to_left, GetParam().arabic);
    EXPECT_TRUE(o.has_target);
    EXPECT_FALSE(o.to_base);
    EXPECT_EQ(o.target, item->position());
    // The English row includes the item's name in the prefix, the Arabic row just the leading
    // words. rfind with position 0 matches at the start of the text alone.
    const std::string described = GetParam().arabic ? std::string("ابحث عن: ") : "Find: " + name;
    EXPECT_EQ(o.text.rfind(described, 0), 0u) << o.text;
    EXPECT_NE(o.text.find("(0/1)"), std::string::npos) << o.text;
    EXPECT_NEAR(board().health(), GM::Player_Health / 100.0f, 1e-6f);

    player().get_component<inventory_bag>()->Collecting_Execution(name);
    step();
    EXPECT_TRUE(o.to_base);
    EXPECT_EQ(o.target, world.find("gate")->position());
    EXPECT_EQ(o.text, GetParam().back);
    EXPECT_FALSE(board().banner_up());

    put_player(world.find("gate")->position());
    ASSERT_TRUE(board().banner_up());
    EXPECT_EQ(board().banner().text, GetParam().banner);
    EXPECT_EQ(board().banner().right_to_left, GetParam().arabic);
    EXPECT_FALSE(o.shown); // the next mission loads
    run_seconds(LevelManager::k_banner_seconds + 0.1);
    EXPECT_FALSE(board().banner_up());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, GuidanceTest,
    ::testing::Values(LanguageRow{"EN", false, "Back to the base", "Mission complete +100"},
                      LanguageRow{"AR", true, "عد إلى القاعدة", "اكتملت المهمة +100"}),
    [](const auto& info) { return std::string(info.param.stored); });

} // namespace
} // namespace toni
