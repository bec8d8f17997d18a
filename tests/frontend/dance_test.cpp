/*
 * Works the dance showcase scene through its Previous and Next buttons and watches its credits run
 * out. The current dance is a number from 0 to 6 that has to agree in four places: the z_dance
 * component, the title label, the log and the "dance" parameter of four animators. The credits
 * follow game time, so their tests step the world just short of each change and then just past it.
 */
#include "game/frontend/z_dance.h"
#include "platform/animation/animator.h"
#include "platform/ui/string_table.h"
#include "tests/frontend/menu_world.h"

#include <array>
#include <string>

namespace toni {
namespace {

// The order matters: an entry's index is the value of the "dance" parameter, and its text serves
// both as the end of the title and as the animator state's name.
constexpr std::array<const char*, 7> k_names{"Hip Hop", "Belly Dance", "Floor", "Salsa",
                                             "Gangnam", "Samba",       "Ymca"};

// The dance showcase scene, build index 3.
class DanceTest : public testing::MenuWorld {
protected:
    void SetUp() override {
        world.load_scene_now("3");
        step();
    }
    z_dance& dance() { return *object("z_dance").get_component<z_dance>(); }
    std::string dance_label() { return label("Canvas/Dancetxt").text(); }
    std::string credits() { return label("Canvas/music_credit").text(); }
    // The "dance" parameter of each dancer, and whether each now stands in the dance's state.
    void expect_all_dancing(int n) {
        for (int k = 1; k <= 4; ++k) {
            Animator& a = *object("dancer_" + std::to_string(k)).get_component<Animator>();
            EXPECT_EQ(a.get_int("dance"), n) << "dancer " << k;
            EXPECT_TRUE(a.is_state(k_names[static_cast<size_t>(n)])) << "dancer " << k;
        }
    }
};

TEST_F(DanceTest, OpensOnTheFirstDanceWithoutSettingAnything) {
    EXPECT_EQ(dance().dance(), 0);
    EXPECT_EQ(dance_label(), "Dance : Hip Hop");
    expect_all_dancing(0);
    // A button press logs "Dance:" and the number, so the absence of such a line shows that
    // opening the scene did not go through a change of dance.
    for (const std::string& line : log_texts()) EXPECT_FALSE(line.starts_with("Dance:"));
}

// In Arabic every dance's title and the credits are drawn in Arabic.
TEST_F(DanceTest, EveryTitleHasItsArabic) {
    std::string arabic;
    for (const char* name : k_names)
        EXPECT_TRUE(StringTable::shared().arabic(std::string("Dance : ") + name, arabic)) << name;
    EXPECT_TRUE(StringTable::shared().arabic(z_dance::k_music_credit, arabic));
    EXPECT_TRUE(StringTable::shared().arabic(z_dance::k_game_credit, arabic));
}

TEST_F(DanceTest, PreviousFromTheStartWrapsToTheLastDance) {
    tap("Canvas/Previous");
    step(); // the animators pick up the parameter in this frame's animation phase
    EXPECT_EQ(dance().dance(), 6);
    EXPECT_EQ(dance_label(), "Dance : Ymca");
    EXPECT_TRUE(logged("Dance:6"));
    expect_all_dancing(6);
    tap("Canvas/Next");
    EXPECT_EQ(dance_label(), "Dance : Hip Hop");
    EXPECT_TRUE(logged("Dance:0"));
}

TEST_F(DanceTest, SevenNextsCycleThroughEveryDanceBackToTheStart) {
    for (int press = 1; press <= 7; ++press) {
        tap("Canvas/Next");
        // Presses 1 to 6 give dances 1 to 6, and the seventh gives 7 % 7 = 0, the first again.
        const int n = press % 7;
        EXPECT_EQ(dance_label(), std::string("Dance : ") + k_names[static_cast<size_t>(n)]);
        EXPECT_TRUE(logged("Dance:" + std::to_string(n)));
        expect_all_dancing(n);
    }
    EXPECT_EQ(dance().dance(), 0);
    // Called directly while the current dance is 0: the title follows the number passed in, and
    // index 3 is Salsa.
    dance().setText(3);
    EXPECT_EQ(dance_label(), "Dance : Salsa");
}

TEST_F(DanceTest, TheCreditsShowTheMusicThenTheGameThenNothing) {
    EXPECT_EQ(credits(), z_dance::k_music_credit);
    // The checks bracket each change: 1.95 s is short of 2 s and 2.05 s is past it; then 16.95 s
    // and 17.05 s lie either side of 17 s, so the game credit stays for 15 s.
    run_seconds(1.95);
    EXPECT_EQ(credits(), z_dance::k_music_credit);
    run_seconds(0.1);
    EXPECT_EQ(credits(), "Game By Quillmoor");
    run_seconds(14.9);
    EXPECT_EQ(credits(), "Game By Quillmoor");
    run_seconds(0.1);
    EXPECT_EQ(credits(), "");
}

TEST_F(DanceTest, TheCreditsWaitWhileTheGameIsFrozen) {
    world.set_time_scale(0.0f);
    run_seconds(5);
    EXPECT_EQ(credits(), z_dance::k_music_credit);
    world.set_time_scale(1.0f);
    // None of the 5 frozen seconds counted, so the full 2 s wait is still to run.
    run_seconds(2.05);
    EXPECT_EQ(credits(), "Game By Quillmoor");
}

} // namespace
} // namespace toni
