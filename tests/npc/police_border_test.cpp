/*
 * Tests a checkpoint that answers the player's entry with one of six retorts: two policemen talk
 * and a label shows the text for 10 s. Most tests teleport the player in and out and wait for a
 * physics step; the tests of the random draw start the sequence directly, without moving the
 * player. A probe component on the label records the checkpoint's state at the moment the label is
 * switched off, because a check made after the frame could not tell which of two changes came
 * first.
 */
#include "game/npc/police_border.h"
#include "platform/animation/animator.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/arabic_text.h"
#include "platform/ui/graphic.h"
#include "tests/npc/npc_world.h"

#include <algorithm>
#include <array>
#include <string>

namespace toni {
namespace {

// Watches the log label: what the checkpoint's talk sequence had done when the label went out.
struct HideProbe : Component {
    police_border* border = nullptr;
    int hidden = 0;
    bool retort_running_when_hidden = false;
    bool talking_when_hidden = false;

protected:
    void on_disable() override {
        // Null until SetUp has made the checkpoint, so a disable during the set-up is not counted.
        if (!border) return;
        ++hidden;
        retort_running_when_hidden = border->still_playing_anim;
        talking_when_hidden = border->anim1->get_bool("talk");
    }
};

// A checkpoint across a road: a 4 x 3 x 1 trigger at the origin on layer 2 without a body, two
// policemen beside it, the log label (inactive), and the player 10 m away.
class PoliceBorderTest : public testing::NpcWorld {
protected:
    void SetUp() override {
        ground();
        police1 = &policeman("police_left", {-3, 0, 1});
        police2 = &policeman("police_right", {3, 0, 1});
        auto& label = world.create_detached("txt_Log", nullptr);
        // Inactive before it is adopted, so the label first appears when a retort switches it on.
        label.set_active(false);
        label.add_component<Text>();
        label.add_component<ArabicText>();
        probe = &label.add_component<HideProbe>();
        world.adopt(label);
        log_label = &label;

        auto& checkpoint = world.create_detached("checkpoint", nullptr);
        checkpoint.set_layer(k_ignore_raycast_layer);
        auto& volume = checkpoint.add_component<BoxCollider>();
        volume.is_trigger = true;
        volume.size = {4, 3, 1};
        // Half the height of 3, so the volume stands on the ground; in depth it covers only z =
        // -0.5 to 0.5.
        volume.center = {0, 1.5f, 0};
        border = &checkpoint.add_component<police_border>();
        // The policemen have to be assigned before the checkpoint is adopted, because its start
        // hook takes their animators.
        border->Soldier1 = police1;
        border->Soldier2 = police2;
        border->txt_Log = log_label;
        world.adopt(checkpoint);
        probe->border = border;

        auto& p = world.create_detached("Toni", nullptr);
        p.set_tag("Player");
        p.set_position(outside);
        auto& capsule = p.add_component<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        p.add_component<Rigidbody>().freeze_rotation = true;
        world.adopt(p);
        player = &p;
        // Lets the start hooks run, so each test begins with both animators already taken.
        step();
    }

    SceneObject& policeman(const char* name, const Vec3& feet) {
        auto& o = world.create_detached(name, nullptr);
        o.set_position(feet);
        o.add_component<Animator>().controller_name = "policeman";
        world.adopt(o);
        return o;
    }

    // Moves the player and runs frames until a physics step has seen it there.
    void move_player(const Vec3& to) {
        player->set_position(to);
        // A frame can pass without a physics step, so the wait is for the step counter to change.
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }
    void enter() { move_player(inside); }
    void leave() { move_player(outside); }

    const std::string& label_text() const { return log_label->get_component<Text>()->text(); }
    const std::string& shaping_source() const {
        return log_label->get_component<ArabicText>()->source_text();
    }
    // The retort the label shows, or -1.
    int english_index() const {
        // Looks for the label's exact text in the English table. An Arabic retort or an emptied
        // label is not in it and gives -1.
        const auto& t = police_border::k_retorts_en;
        const auto at = std::find(t.begin(), t.end(), label_text());
        return at == t.end() ? -1 : static_cast<int>(at - t.begin());
    }
    bool talking(const SceneObject* police) const {
        return police->get_component<Animator>()->get_bool("talk");
    }

    const Vec3 inside{0, 0, 0};
    const Vec3 outside{0, 0, -10};
    SceneObject* police1 = nullptr;
    SceneObject* police2 = nullptr;
    SceneObject* log_label = nullptr;
    SceneObject* player = nullptr;
    police_border* border = nullptr;
    HideProbe* probe = nullptr;
};

TEST_F(PoliceBorderTest, TheStartHookTakesBothControllers) {
    EXPECT_TRUE(logged("Start Script checkpoint"));
    EXPECT_EQ(border->anim1.get(), police1->get_component<Animator>());
    EXPECT_EQ(border->anim2.get(), police2->get_component<Animator>());
}

TEST_F(PoliceBorderTest, AnEntryGivesOneRetortAndEntriesDuringItAreIgnored) {
    enter();
    const double entered = world.time_seconds();
    EXPECT_TRUE(border->still_playing_anim);
    EXPECT_TRUE(log_label->active_self());
    EXPECT_GE(english_index(), 0);
    EXPECT_TRUE(talking(police1));
    EXPECT_TRUE(talking(police2));
    step();
    EXPECT_EQ(police1->get_component<Animator>()->current_clip_name(), "Talking");

    // Out and in again within the 10 s: nothing new is written.
    log_label->get_component<Text>()->set_text("");
    leave();
    run_seconds(2.0);
    enter();
    // The label was emptied above, so this shows that the second entry wrote nothing.
    EXPECT_EQ(label_text(), "");
    // The player has to be out again, or the enter() further down would not be a new entry for the
    // trigger.
    leave();
    while (world.time_seconds() - entered < 10.0 + 2.0 / 60) step();
    EXPECT_FALSE(border->still_playing_anim);
    EXPECT_FALSE(log_label->active_self());
    for (const SceneObject* police : {police1, police2}) {
        EXPECT_FALSE(talking(police));
        EXPECT_TRUE(police->get_component<Animator>()->get_bool("idle"));
    }
    // Hidden once in all: the ignored entry has not started a second sequence with an end of its
    // own.
    EXPECT_EQ(probe->hidden, 1);

    // After the retort a new entry gives a new one.
    enter();
    EXPECT_TRUE(border->still_playing_anim);
    EXPECT_TRUE(log_label->active_self());
    EXPECT_GE(english_index(), 0);
    EXPECT_TRUE(talking(police1));
}

TEST_F(PoliceBorderTest, StayingInsideGivesNoSecondRetort) {
    enter();
    // Two and a half times the length of a retort, so a checkpoint that answered a stay would have
    // hidden its label more than once by now.
    run_seconds(25.0);
    EXPECT_FALSE(border->still_playing_anim);
    EXPECT_FALSE(log_label->active_self());
    EXPECT_EQ(probe->hidden, 1);
    EXPECT_FALSE(talking(police1));
}

TEST_F(PoliceBorderTest, TheStoredLanguageIsReadAtEachMessageAndOnlyArabicIsArabic) {
    struct Row {
        const char* stored; // nullptr: nothing stored
        bool arabic;
    };
    // The last row returns to "AR" after values that give English, so a language kept from an
    // earlier message would show up here.
    for (Row row : {Row{nullptr, false}, Row{"AR", true}, Row{"EN", false}, Row{"BI", false},
                    Row{"ar", false}, Row{"AR", true}}) {
        SCOPED_TRACE(row.stored ? row.stored : "nothing stored");
        if (row.stored)
            store.set_string("Language", row.stored);
        else
            store.delete_key("Language");
        log_label->get_component<Text>()->set_text("");
        // The shaping component still holds the source of the last Arabic row, so an English row
        // is recognised by an unchanged source and not by a missing one.
        const std::string source_before = shaping_source();
        enter();
        const auto& ar = police_border::k_retorts_ar;
        if (row.arabic) {
            EXPECT_NE(std::find(ar.begin(), ar.end(), shaping_source()), ar.end());
            EXPECT_EQ(english_index(), -1);
        } else {
            EXPECT_GE(english_index(), 0);
            EXPECT_EQ(shaping_source(), source_before);
        }
        leave();
        // Just over the 10 s of a retort, because an entry while it still runs would be ignored
        // and the next row would find no text.
        run_seconds(10.1);
    }
}

TEST_F(PoliceBorderTest, TheArabicRetortIsTheOneAtTheDrawnIndex) {
    // Both tables are read at the same index: with English stored, then with Arabic stored, the
    // same seed gives the pair of one index.
    for (int i = 0; i < 12; ++i) {
        store.set_string("Language", "EN");
        seed_random(100 + i);
        // The sequence draws and writes its text before its first wait, so the label can be read
        // at once, with no frame in between. Starting it directly also avoids waiting 10 s for the
        // previous retort to end.
        border->start_sequence(border->co_trigger());
        const int index = english_index();
        ASSERT_GE(index, 0);
        store.set_string("Language", "AR");
        seed_random(100 + i);
        border->start_sequence(border->co_trigger());
        EXPECT_EQ(shaping_source(), police_border::k_retorts_ar[index]);
    }
}

TEST_F(PoliceBorderTest, EachOfTheSixRetortsIsDrawnWithTheSameChance) {
    constexpr int k_draws = 3000;
    std::array<int, police_border::k_retorts> counts{};
    for (int i = 0; i < k_draws; ++i) {
        border->start_sequence(border->co_trigger());
        // Read before the next start, which overwrites the label.
        const int index = english_index();
        ASSERT_GE(index, 0);
        ++counts[index];
    }
    for (int index = 0; index < police_border::k_retorts; ++index) {
        // 500 each; four standard deviations are about 82.
        EXPECT_GT(counts[index], 418) << index;
        EXPECT_LT(counts[index], 582) << index;
    }
}

TEST_F(PoliceBorderTest, TheMessageAndTheTalkEndInTheSameFrameMessageFirst) {
    enter();
    const double entered = world.time_seconds();
    int frames_after = 0;
    while (log_label->active_self()) {
        step();
        EXPECT_LT(world.time_seconds() - entered, 10.0 + 1.5 / 60);
        // While the label shows, the retort has to be running still. With the check after the
        // loop, that it has ended, this puts both ends in the same frame.
        if (log_label->active_self()) {
            EXPECT_TRUE(border->still_playing_anim);
        }
        ++frames_after;
    }
    EXPECT_GE(world.time_seconds() - entered, 10.0);
    // Hidden in the same frame as the talk ended, and before it.
    EXPECT_FALSE(border->still_playing_anim);
    EXPECT_FALSE(talking(police1));
    EXPECT_EQ(probe->hidden, 1);
    // Both flags were still set when the label went out, which proves that the message ended
    // before the talk.
    EXPECT_TRUE(probe->retort_running_when_hidden);
    EXPECT_TRUE(probe->talking_when_hidden);
    // Ten seconds are 600 frames at 60 a second; 590 leaves a small margin.
    EXPECT_GT(frames_after, 590);
}

} // namespace
} // namespace toni
