/*
 * Checks when the ad behaviour asks for its ads and when it shows them. Most tests use a recording
 * provider: they report an event for an ad, step a frame and compare the journal of calls.
 * Reported events wait until the input phase of the next frame, and the behaviour's update in that
 * frame can then show the ad, so the order of report, step and check matters. The last test runs
 * the local provider instead, with ads that appear as objects in the world and are closed by taps.
 */
#include "game/frontend/z_Ads.h"

#include "platform/ads/local_ad_provider.h"
#include "platform/ui/ui_system.h"
#include "tests/frontend/frontend_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace toni {
namespace {

using testing::FrontendWorld;
using Journal = std::vector<std::string>;

class AdsBehaviourTest : public FrontendWorld {
protected:
    // Places the behaviour and runs the frame that starts it.
    SceneObject& place() {
        // The object is returned so that a test can destroy it and see what the behaviour leaves
        // behind.
        SceneObject& o = world.create_object("Ads");
        o.add_component<z_Ads>();
        step();
        return o;
    }
    // The ad each format's load named, from the provider's loads.
    AdId ad_of(AdFormat format) const {
        // Searches from the newest load backwards, because a second interstitial gets an id of its
        // own and events must go to the current one.
        for (auto it = ad_provider->loads.rbegin(); it != ad_provider->loads.rend(); ++it)
            if (it->format == format) return it->ad;
        ADD_FAILURE() << "no load of that format";
        return 0;
    }
    // This hands the event over without running a frame; nothing changes until the test steps.
    void report(AdFormat format, AdEventKind kind) {
        ad_provider->events->report({ad_of(format), kind});
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(ad_journal.begin(), ad_journal.end(), line));
    }
    // Names the id of the latest load, so after a new interstitial is asked for, the same call
    // gives a different line.
    std::string show_line(AdFormat format) const { return "show " + std::to_string(ad_of(format)); }
    std::string video_load() const { return std::string("load rewarded_video ") + k_video; }
};

TEST_F(AdsBehaviourTest, StartInitialisesThenAsksForTheVideoTheBannerAndTheInterstitial) {
    place();
    // The whole journal is compared, which fixes the order: initialising has to come before the
    // first load.
    EXPECT_EQ(ad_journal, (Journal{std::string("initialize ") + k_app, video_load(),
                                   std::string("load banner ") + k_banner + " 320x50 top",
                                   std::string("load interstitial ") + k_interstitial}));
    // One handler, added at the start, is what asks for the next video after a close.
    EXPECT_EQ(ads.reward_based_video_instance().closed_handler_count(), 1u);
}

TEST_F(AdsBehaviourTest, NothingIsShownUntilAnAdHasLoaded) {
    place();
    run_frames(120);
    // Still the four entries of the start, so 120 frames of updates have shown nothing and loaded
    // nothing again.
    EXPECT_EQ(ad_journal.size(), 4u);
    report(AdFormat::interstitial, AdEventKind::loaded);
    EXPECT_EQ(count(show_line(AdFormat::interstitial)), 0);
    step(); // taken in in the input phase, shown by this frame's update
    EXPECT_EQ(count(show_line(AdFormat::interstitial)), 1);
}

TEST_F(AdsBehaviourTest, WhenBothAreLoadedTheInterstitialIsShownFirst) {
    place();
    // The video is reported first on purpose: the order of showing must come from the behaviour,
    // not from the order in which the ads arrived.
    report(AdFormat::rewarded_video, AdEventKind::loaded);
    report(AdFormat::interstitial, AdEventKind::loaded);
    step();
    // Stepping two back from the end is valid only if the journal holds at least two entries.
    ASSERT_GE(ad_journal.size(), 2u);
    EXPECT_EQ(Journal(ad_journal.end() - 2, ad_journal.end()),
              (Journal{show_line(AdFormat::interstitial), show_line(AdFormat::rewarded_video)}));
}

TEST_F(AdsBehaviourTest, AClosedVideoIsAskedForAgainAndShownOnTheFrameAfterItLoads) {
    place();
    for (int round = 1; round <= 3; ++round) {
        report(AdFormat::rewarded_video, AdEventKind::loaded);
        step();
        // The count can grow with the rounds because the shared video keeps one ad id across its
        // loads; with a new id each time it would stay at 1.
        EXPECT_EQ(count(show_line(AdFormat::rewarded_video)), round);
        run_frames(30); // on screen
        EXPECT_EQ(count(video_load()), round);
        report(AdFormat::rewarded_video, AdEventKind::closed);
        step(); // the closed handler runs in the input phase
        // The start made the first request and each close adds one, so round 1 ends with two and
        // round 3 with four.
        EXPECT_EQ(count(video_load()), round + 1);
    }
}

TEST_F(AdsBehaviourTest, TheInterstitialIsShownOncePerStart) {
    SceneObject& first = place();
    report(AdFormat::interstitial, AdEventKind::loaded);
    step();
    report(AdFormat::interstitial, AdEventKind::closed);
    report(AdFormat::interstitial, AdEventKind::loaded); // a stray event changes nothing
    run_frames(60);
    // Kept as text before the second behaviour is placed, since show_line() will then name the new
    // ad.
    const std::string line = show_line(AdFormat::interstitial);
    EXPECT_EQ(count(line), 1);
    EXPECT_EQ(count(std::string("load interstitial ") + k_interstitial), 1);

    world.destroy(first);
    place();
    EXPECT_EQ(count(std::string("load interstitial ") + k_interstitial), 2);
    report(AdFormat::interstitial, AdEventKind::loaded);
    step();
    EXPECT_EQ(count(show_line(AdFormat::interstitial)), 1); // the new one, once
    // The ids must differ, or the count of 1 above could be the first behaviour's showing.
    EXPECT_NE(show_line(AdFormat::interstitial), line);
}

TEST_F(AdsBehaviourTest, AFailedVideoEndsTheCycle) {
    place();
    report(AdFormat::rewarded_video, AdEventKind::failed_to_load);
    // Long enough, five seconds at 60 frames a second, for a retry to appear in the journal if
    // there were one.
    run_frames(300);
    EXPECT_EQ(count(video_load()), 1);
    EXPECT_EQ(count(show_line(AdFormat::rewarded_video)), 0);
}

TEST_F(AdsBehaviourTest, AGoneBehaviourLeavesNoHandlerOnTheSharedVideo) {
    SceneObject& o = place();
    report(AdFormat::rewarded_video, AdEventKind::loaded);
    step();
    world.destroy(o);
    step();
    // The video object is shared and outlives the behaviour, so a handler left on it would be
    // called for an object that is gone.
    EXPECT_EQ(ads.reward_based_video_instance().closed_handler_count(), 0u);
    report(AdFormat::rewarded_video, AdEventKind::closed);
    step();
    // The close arrives with nobody listening: the request made at the start remains the only one.
    EXPECT_EQ(count(video_load()), 1);
}

// With the house ads of the local provider, tapped closed as a player would.
TEST(AdsWithHouseAds, TheInterstitialFirstThenTheVideoAfterItsCloseAgainAndAgain) {
    World world;
    auto& ui = world.add_system<UiSystem>();
    AdConfig config;
    config.app_id = "ca-app-pub-1234567890123456~1111111111";
    config.banner_unit_id = config.interstitial_unit_id = config.rewarded_video_unit_id =
        "ca-app-pub-1234567890123456/2222222222";
    world.add_system<AdSystem>(
        std::make_unique<LocalAdProvider>(world, LocalAdSettings{1.0, 0.0, 1}), config);
    world.step(0.0);
    world.create_object("Ads").add_component<z_Ads>();
    // Advances in steps of 0.05 s. Rounding in the sum can add one step, so the checks below keep
    // well clear of the moment an ad is due.
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) world.step(0.05);
    };
    const std::string video = LocalAdProvider::k_rewarded_video_name;
    const std::string interstitial = LocalAdProvider::k_interstitial_name;
    // The close button is a child of the ad's object, so this is appended to the ad's name to form
    // the path to tap.
    const std::string close = std::string("/") + LocalAdProvider::k_close_button_name;

    // The first ads are not there after 0.5 s but are after 1.2 s, and the rounds below use the
    // same two waits for each new video.
    run(0.5);
    EXPECT_EQ(world.find(video), nullptr);
    run(0.7);
    EXPECT_NE(world.find(LocalAdProvider::k_banner_name), nullptr);
    ASSERT_NE(world.find(interstitial), nullptr);
    EXPECT_EQ(world.find(video), nullptr) << "one full-screen ad at a time: the video waits";
    // Waiting longer does not bring the video up; it takes the close of the interstitial, after
    // which 0.1 s is enough because the video has loaded meanwhile.
    run(3.0);
    EXPECT_EQ(world.find(video), nullptr);
    ASSERT_TRUE(ui.tap(interstitial + close));
    run(0.1);
    EXPECT_EQ(world.find(interstitial), nullptr);
    ASSERT_NE(world.find(video), nullptr);

    for (int round = 0; round < 2; ++round) {
        // Closing one video sends for the next, so it is gone at 0.5 s and its successor stands
        // there at about 1.2 s.
        ASSERT_TRUE(ui.tap(video + close));
        run(0.5);
        EXPECT_EQ(world.find(video), nullptr) << round;
        run(0.7);
        EXPECT_NE(world.find(video), nullptr) << round; // the next one, loaded and shown
    }
    ASSERT_TRUE(ui.tap(video + close));
    run(3.0);
    EXPECT_EQ(world.find(interstitial), nullptr) << "shown once";
}

} // namespace
} // namespace toni
