/*
 * Checks how a message reaches an on-screen label, how long it stays and what ends it. The fixture
 * wires a level manager to a hidden label; a test starts a message sequence on the manager, then
 * steps the world and watches the label's text and visibility. Arabic goes through the shaping
 * component and appears a frame later, while other languages are written at once. The last tests
 * cover the stored language and the health text.
 */
#include "game/missions/SceneAManager.h"
#include "game/shared/log_panel.h"
#include "game/state/settings_keys.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "tests/support/test_world.h"

namespace toni {
namespace {

constexpr double k_frame = 1.0 / 60.0;
const std::string k_ar = "المهمة لم تكتمل";

// A writer that owns the messages: a level manager without its start hook.
class LogPanelTest : public testing::TestWorld {
protected:
    LogPanelTest()
        : label(world.create_object("txt_Log")), text(label.add_component<Text>()),
          shaping(label.add_component<ArabicText>()),
          manager(world.create_object("gate").add_component<SceneAManager>()) {
        label.set_active(false);
        // Disabled before the first step so that the start hook does not run; sequences started by
        // hand still run on a disabled component.
        manager.set_enabled(false);
        manager.txt_Log = &label;
        step();
    }

    // Game seconds from now until the label is hidden (or `limit` passes).
    double seconds_until_hidden(double limit = 60) {
        // A label that never hides ends the loop at `limit`, so the caller's upper bound fails
        // instead of the test hanging.
        const double from = world.time_seconds();
        while (label.active_self() && world.time_seconds() - from < limit) step();
        return world.time_seconds() - from;
    }

    // Declaration order matters: text and shaping are added to label, so label has to be
    // initialized first.
    SceneObject& label;
    Text& text;
    ArabicText& shaping;
    SceneAManager& manager;
};

TEST_F(LogPanelTest, ArabicGoesThroughTheShapingComponent) {
    manager.Language_Code = "AR";
    manager.start_sequence(manager.Write_Log("mission not completed", k_ar, 20));
    EXPECT_TRUE(label.active_self());
    EXPECT_EQ(shaping.source_text(), k_ar);
    step();
    EXPECT_EQ(text.text(), shape_arabic(k_ar));
    EXPECT_TRUE(text.right_to_left());
}

TEST_F(LogPanelTest, EnglishGoesStraightIntoTheLabel) {
    // As the start hook leaves it for any language but Arabic.
    shaping.set_source_text(k_ar);
    shaping.set_enabled(false);
    for (const char* code : {"EN", "BI", ""}) {
        manager.Language_Code = code;
        manager.start_sequence(manager.Write_Log("mission not completed", k_ar, 2));
        EXPECT_EQ(text.text(), "mission not completed") << code;
        run_frames(3);
        EXPECT_EQ(text.text(), "mission not completed") << code;
        EXPECT_FALSE(text.right_to_left());
        seconds_until_hidden();
    }
}

TEST_F(LogPanelTest, TheLevelManagersMessageHidesTheLabelWhenItsTimeIsUp) {
    manager.Language_Code = "EN";
    manager.start_sequence(manager.Write_Log("a", "b", 20));
    const double shown = seconds_until_hidden();
    EXPECT_GE(shown, 20.0 - 1e-6);
    EXPECT_LE(shown, 20.0 + k_frame + 1e-6);
}

// A new message does not cancel the one before it, so the earlier end wins. A 5 s message started
// at 3 s hides the label at 8 s; one started at 16 s would last until 21 s, but the first message
// hides the label at 20 s.
TEST_F(LogPanelTest, OverlappingMessagesEachHideTheLabelAtTheirOwnEnd) {
    struct Case {
        double second_after; // seconds after the first (20 s) message starts, the 5 s one
        double hidden_at;    // seconds after the first message started
    };
    for (const Case c : {Case{3, 8}, Case{14.5, 19.5}, Case{16, 20}}) {
        manager.Language_Code = "EN";
        manager.start_sequence(manager.Write_Log("first", "", 20));
        const double start = world.time_seconds();
        run_seconds(c.second_after);
        ASSERT_TRUE(label.active_self());
        manager.start_sequence(manager.Write_Log("second", "", 5));
        EXPECT_EQ(text.text(), "second");
        seconds_until_hidden();
        EXPECT_NEAR(world.time_seconds() - start, c.hidden_at, 2 * k_frame) << c.second_after;
        // The longest remainder is 12 s, from 8 s to 20 s in the first case; a hide still pending
        // would cut the next case short.
        run_seconds(21); // let every message of this case end
    }
}

TEST_F(LogPanelTest, EmptyingVariantKeepsTheLabelUpAndAShownTextShowsAgain) {
    store.set_string("Language", "AR");
    // The second round sets the same source string on an emptied label, so an unchanged source
    // must still be shaped and written again.
    for (int round = 0; round < 2; ++round) {
        manager.start_sequence(log_panel_message(&label, stored_language_is_arabic(k_language),
                                                 "Collected", k_ar, 15, LogPanelEnd::empty_text));
        step();
        EXPECT_EQ(text.text(), shape_arabic(k_ar)) << round; // the same text again shows again
        run_seconds(15);
        EXPECT_EQ(text.text(), "") << round;
        EXPECT_TRUE(label.active_self());
    }
}

// With nothing stored the two keys disagree: k_language reads as Arabic, k_language_at_checkpoint
// does not. A stored value decides for both, and of the three tried only "AR" gives Arabic.
TEST_F(LogPanelTest, WritersReadingTheStoredLanguageEachHaveTheirAbsentValue) {
    struct Case {
        const char* stored; // nullptr: absent
        bool bag_and_pickups_arabic;
        bool checkpoint_arabic;
    };
    for (const Case c : {Case{nullptr, true, false}, Case{"AR", true, true},
                         Case{"EN", false, false}, Case{"BI", false, false}}) {
        if (c.stored)
            store.set_string("Language", c.stored);
        else
            store.delete_key("Language");
        EXPECT_EQ(stored_language_is_arabic(k_language), c.bag_and_pickups_arabic);
        EXPECT_EQ(stored_language_is_arabic(k_language_at_checkpoint), c.checkpoint_arabic);
    }
}

// Unlike a disabled component, an inactive object refuses to start a sequence, so neither text nor
// visibility changes.
TEST_F(LogPanelTest, AMessageOnAnInactiveWriterStartsNothing) {
    // The label may be hidden; the writer may not.
    manager.object().set_active(false);
    manager.Language_Code = "EN";
    manager.start_sequence(manager.Write_Log("a", "b", 1));
    EXPECT_FALSE(label.active_self());
    EXPECT_EQ(text.text(), "");
}

// Truncation differs from rounding down below zero: -3.7 gives -3, not -4, and -0.5 gives 0
// without a minus sign.
TEST(HealthText, IntegerPartTruncatedTowardsZero) {
    EXPECT_EQ(health_text(100.0f), "100");
    EXPECT_EQ(health_text(42.9f), "42");
    EXPECT_EQ(health_text(-0.5f), "0");
    EXPECT_EQ(health_text(-3.7f), "-3");
}

} // namespace
} // namespace toni
