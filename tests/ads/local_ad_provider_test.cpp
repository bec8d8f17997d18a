/*
 * Runs LocalAdProvider behind a real AdSystem and UiSystem and checks what a player would meet:
 * loading delays, the banner, full-screen ads and their close buttons. Ads are found in the world
 * by the provider's object names and closed by tapping through the UI. Closing takes two steps:
 * the first removes the ad's object, the second runs the closed handlers. The delays are tested by
 * running the world to just before and just after the load time.
 */
#include "platform/ads/local_ad_provider.h"

#include "platform/ads/ad_system.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register_ui_types.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni {
namespace {

const char* const k_app = "ca-app-pub-1234567890123456~1234567890";
const char* const k_unit = "ca-app-pub-1234567890123456/0000000001";

// House ads on a 1000 x 500 screen, one pixel per canvas unit.
class LocalAdsTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() {
        register_ui_types();
        set_assets_dir(TONI_TEST_FIXTURES);
    }

    LocalAdsTest() : ui(world.add_system<UiSystem>()) {
        // A reference height equal to the screen height gives a scale of 1, so the expected
        // rectangles can be written in pixels.
        ui.set_reference_height(500);
        ui.set_screen_size({1000, 500});
    }

    AdSystem& install(LocalAdSettings settings) {
        // The tests fill the settings by position: load time in seconds, failure rate from 0 to 1,
        // then the seed.
        auto& ads = world.add_system<AdSystem>(std::make_unique<LocalAdProvider>(world, settings),
                                               AdConfig{});
        ads.initialize(k_app);
        return ads;
    }

    ScreenRect rect_of(const std::string& name) const {
        // The named object must exist and carry a RectTransform; the results of both lookups are
        // used unchecked.
        return world.find(name)->get_component<RectTransform>()->screen_rect(ui.screen_size(),
                                                                             ui.scale());
    }

    // A button over the whole screen, below anything made after it.
    Button& button_below() {
        SceneObject& o = world.create_object("below");
        auto& rect = o.add_component<RectTransform>();
        // Anchors at opposite corners with a size of zero stretch the button to its parent's full
        // area.
        rect.set_anchors({0, 0}, {1, 1});
        rect.set_size({0, 0});
        o.add_component<Image>();
        return o.add_component<Button>();
    }

    UiSystem& ui;
};

TEST_F(LocalAdsTest, AnAdIsReadyAfterTheDelayInUnscaledTimeEvenWhilePaused) {
    AdSystem& ads = install({2.0, 0.0, 1});
    // With the game's time stopped, only unscaled time can bring the ad in. The checks at 1.9 and
    // 2.1 seconds lie on either side of the 2-second delay.
    world.set_time_scale(0.0f);
    InterstitialAd interstitial = ads.create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    run_seconds(1.9);
    EXPECT_FALSE(interstitial.is_loaded());
    run_seconds(0.2);
    EXPECT_TRUE(interstitial.is_loaded());
    EXPECT_EQ(world.time(), 0.0f); // the game itself stood still
}

TEST_F(LocalAdsTest, TheBannerSitsAtTheTopAndTapsPassThroughIt) {
    AdSystem& ads = install({1.0, 0.0, 1});
    int clicks = 0;
    button_below().on_click().add([&] { ++clicks; });
    BannerView banner = ads.create_banner(k_unit, k_standard_banner, AdPosition::top);
    banner.load(AdRequest{});
    // The delay is 1 second: no banner object exists at 0.9 seconds, and it has appeared by 1.1.
    run_seconds(0.9);
    EXPECT_EQ(world.find(LocalAdProvider::k_banner_name), nullptr);
    run_seconds(0.2);
    ASSERT_NE(world.find(LocalAdProvider::k_banner_name), nullptr);
    const ScreenRect r = rect_of(LocalAdProvider::k_banner_name);
    // The banner is 320 by 50, centred at the top with y pointing up: x runs from (1000 - 320) / 2
    // = 340 to 660, and y from 500 - 50 = 450 to 500.
    EXPECT_EQ(r.min, Vec2(340, 450));
    EXPECT_EQ(r.max, Vec2(660, 500));
    // This point is the middle of the banner, so the click counted below can only come from the
    // button underneath it.
    EXPECT_TRUE(ui.tap_at({500, 475}));
    step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(LocalAdsTest, AFullScreenAdCoversTheScreenUntilItsCloseButton) {
    AdSystem& ads = install({0.5, 0.0, 1});
    int clicks = 0, closes = 0;
    uint64_t closed_in_frame = 0;
    button_below().on_click().add([&] { ++clicks; });
    RewardBasedVideoAd& video = ads.reward_based_video_instance();
    video.add_closed_handler([&](RewardBasedVideoAd&, const AdEventArgs&) {
        ++closes;
        closed_in_frame = world.frame_count();
    });
    video.load(AdRequest{}, k_unit);
    run_seconds(0.6);
    ASSERT_TRUE(video.is_loaded());
    video.show();
    const std::string name = LocalAdProvider::k_rewarded_video_name;
    ASSERT_NE(world.find(name), nullptr);
    EXPECT_EQ(rect_of(name).min, Vec2(0, 0));
    EXPECT_EQ(rect_of(name).max, Vec2(1000, 500));
    // The same button fills the screen here as well, so a full-screen ad that let taps through
    // would raise the click count.
    EXPECT_FALSE(ui.tap_at({500, 250})); // the ad swallows it
    step();
    EXPECT_EQ(clicks, 0);

    ASSERT_TRUE(ui.tap(name + "/" + LocalAdProvider::k_close_button_name));
    step();
    // The ad's object goes in the frame of the tap, but its closed event waits for the next input
    // phase, so the handler runs exactly one frame later.
    const uint64_t tap_frame = world.frame_count();
    EXPECT_EQ(world.find(name), nullptr);
    EXPECT_EQ(closes, 0);
    step();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closed_in_frame, tap_frame + 1);
}

// Top right in English; in Arabic top left, where the mirrored UI puts its corner buttons,
// following the language while the ad is up.
TEST_F(LocalAdsTest, TheCloseButtonTakesTheOtherCornerInArabic) {
    AdSystem& ads = install({0.5, 0.0, 1});
    const std::string close = std::string(LocalAdProvider::k_interstitial_name) + "/" +
                              LocalAdProvider::k_close_button_name;
    std::vector<InterstitialAd> shown;
    auto show = [&] {
        shown.push_back(ads.create_interstitial(k_unit));
        shown.back().load(AdRequest{});
        run_seconds(0.6);
        // ASSERT leaves only this lambda, not the test that calls it.
        ASSERT_TRUE(shown.back().is_loaded());
        shown.back().show();
    };
    for (const bool arabic : {false, true}) {
        ui.set_right_to_left(arabic);
        show();
        const ScreenRect r = rect_of(close);
        // The button keeps 24 pixels from the edges: its top is at 500 - 24 = 476, and its outer
        // side at 1000 - 24 = 976 on the right or at 24 on the left.
        EXPECT_EQ(r.max.y, 476.0f) << arabic;
        EXPECT_EQ(arabic ? r.min.x : r.max.x, arabic ? 24.0f : 976.0f) << arabic;
        ASSERT_TRUE(ui.tap(close));
        // Lets the close finish before the next pass shows another ad, since only one full-screen
        // ad can be up at a time.
        run_frames(2);
    }
    // The loop ended with right-to-left switched on, so this ad opens mirrored and the switch
    // below happens while it is on screen.
    show();
    ui.set_right_to_left(false);
    EXPECT_EQ(rect_of(close).max.x, 976.0f) << "back to the right with the language";
}

TEST_F(LocalAdsTest, OneFullScreenAdAtATimeTheNextWaitsForTheClose) {
    AdSystem& ads = install({1.0, 0.0, 1});
    int closes = 0;
    RewardBasedVideoAd& video = ads.reward_based_video_instance();
    video.add_closed_handler([&](RewardBasedVideoAd&, const AdEventArgs&) { ++closes; });
    InterstitialAd interstitial = ads.create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    video.load(AdRequest{}, k_unit);
    // Both loads have the same 1-second delay and are ready together, so the order of the show
    // calls alone decides which ad comes first.
    run_seconds(1.1);
    ASSERT_TRUE(interstitial.is_loaded());
    ASSERT_TRUE(video.is_loaded());
    interstitial.show(); // in the order the game asks: the interstitial first
    video.show();
    const std::string first = LocalAdProvider::k_interstitial_name;
    const std::string second = LocalAdProvider::k_rewarded_video_name;
    for (int i = 0; i < 120; ++i) { // two seconds of game time with the first one up
        step();
        ASSERT_NE(world.find(first), nullptr);
        ASSERT_EQ(world.find(second), nullptr);
    }
    EXPECT_FALSE(video.is_loaded()); // shown, so no longer counted as loaded

    ASSERT_TRUE(ui.tap(first + "/" + LocalAdProvider::k_close_button_name));
    step();
    EXPECT_EQ(world.find(first), nullptr);
    // The waiting video appears in the same step that removes the interstitial.
    ASSERT_NE(world.find(second), nullptr);
    // Closing the interstitial must not count as closing the rewarded video, whose handler could
    // be giving out a reward.
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(ui.tap(second + "/" + LocalAdProvider::k_close_button_name));
    step();
    step();
    EXPECT_EQ(world.find(second), nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(LocalAdsTest, TheFailureRateDecidesWhichLoadsFail) {
    for (double rate : {0.0, 1.0}) {
        // Each rate gets a world of its own, with its own ad system and provider.
        World other;
        auto& ads = other.add_system<AdSystem>(
            std::make_unique<LocalAdProvider>(other, LocalAdSettings{0.1, rate, 3}), AdConfig{});
        ads.initialize(k_app);
        std::vector<InterstitialAd> shown;
        for (int i = 0; i < 20; ++i) {
            shown.push_back(ads.create_interstitial(k_unit));
            shown.back().load(AdRequest{});
        }
        // 20 steps of 0.02 make 0.4 seconds, well past the 0.1-second delay, so an ad still not
        // loaded has failed and is not merely late.
        for (int i = 0; i < 20; ++i) other.step(0.02);
        for (auto& ad : shown) EXPECT_EQ(ad.is_loaded(), rate == 0.0) << rate;
    }
}

// Which of 24 loads fail, for a seed and a rate of one half.
std::vector<bool> failures(uint64_t seed) {
    World world;
    auto& ads = world.add_system<AdSystem>(
        std::make_unique<LocalAdProvider>(world, LocalAdSettings{0.1, 0.5, seed}), AdConfig{});
    ads.initialize(k_app);
    std::vector<InterstitialAd> list;
    for (int i = 0; i < 24; ++i) {
        list.push_back(ads.create_interstitial(k_unit));
        list.back().load(AdRequest{});
    }
    for (int i = 0; i < 20; ++i) world.step(0.02);
    std::vector<bool> out;
    // Not loaded means failed here, because the steps above outlast the delay. The results keep
    // the order in which the ads were loaded.
    for (auto& ad : list) out.push_back(!ad.is_loaded());
    return out;
}

TEST_F(LocalAdsTest, FailuresFollowTheSeedAndLeaveTheGameDrawsAlone) {
    seed_random(99);
    // Remembers the first draw for seed 99. After reseeding and a full run of failures(), the next
    // draw must be the same number, which shows that the provider took none from the game's
    // generator.
    const int first_game_draw = random_range(0, 1 << 30);
    seed_random(99);
    const std::vector<bool> a = failures(7);
    EXPECT_EQ(random_range(0, 1 << 30), first_game_draw);
    EXPECT_EQ(failures(7), a);
    EXPECT_NE(failures(8), a);
    // Both outcomes must occur; otherwise the equality above could be comparing lists in which
    // every load went the same way.
    EXPECT_NE(std::count(a.begin(), a.end(), true), 0);
    EXPECT_NE(std::count(a.begin(), a.end(), false), 0);
}

TEST_F(LocalAdsTest, ASceneChangeClosesTheVideoOnScreenAndDropsTheSceneAds) {
    AdSystem& ads = install({1.0, 0.0, 1});
    int closes = 0;
    RewardBasedVideoAd& video = ads.reward_based_video_instance();
    video.add_closed_handler([&](RewardBasedVideoAd&, const AdEventArgs&) { ++closes; });
    video.load(AdRequest{}, k_unit);
    run_seconds(1.1);
    video.show();
    InterstitialAd interstitial = ads.create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    BannerView banner = ads.create_banner(k_unit, k_standard_banner, AdPosition::top);
    banner.load(AdRequest{});

    // At this moment the video is on screen and the interstitial and banner are still loading, so
    // one scene change covers both cases.
    world.load_scene("MainMenu");
    step();
    step();
    EXPECT_EQ(closes, 1);
    // Runs past the 1-second delay, so a load that had survived the scene change would show up by
    // now.
    run_seconds(2.0);
    EXPECT_EQ(world.find(LocalAdProvider::k_banner_name), nullptr);
    EXPECT_FALSE(interstitial.is_loaded());
    video.load(AdRequest{}, k_unit); // the shared video cycles on in the next scene
    run_seconds(1.1);
    EXPECT_TRUE(video.is_loaded());
}

} // namespace
} // namespace toni
