/*
 * Drives AdSystem against a recording provider that plays the ad network. Calls from the game go
 * down into the provider's journal and its list of loads; events come back through report() and
 * take effect only when the world steps. Most tests therefore follow one pattern: initialise,
 * load, take the ad's ID from the newest load, report an event, step, then check. The log lines
 * are part of what is tested too.
 */
#include "platform/ads/ad_system.h"

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"
#include "tests/ads/recording_ad_provider.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace toni {
namespace {

using Journal = std::vector<std::string>;

const char* const k_app = "ca-app-pub-1234567890123456~1234567890";
const char* const k_unit = "ca-app-pub-1234567890123456/0000000001";

// Notes the frame of its last update, to tell the input phase from the update pass.
struct UpdateProbe : Behaviour {
    uint64_t last_update_frame = 0;
    void update() override { last_update_frame = world().frame_count(); }
};

class AdSystemTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { set_assets_dir(TONI_TEST_FIXTURES); }

    AdSystemTest() {
        // The raw pointer is taken before ownership moves into the system, and it stays usable for
        // as long as the system keeps its provider.
        auto recording = std::make_unique<testing::RecordingAdProvider>();
        provider = recording.get();
        ads = &world.add_system<AdSystem>(std::move(recording), AdConfig{});
    }
    const Journal& journal() const { return provider->journal; }

    // Speaks as the ad network would, straight into the provider's event sink. The ad's state does
    // not change until the next step.
    void report(AdId ad, AdEventKind kind) { provider->events->report({ad, kind}); }
    // Needs at least one recorded load. After a retry it gives the newer load's ID, so tests that
    // follow several ads store each ID right after its load.
    AdId last_loaded() const { return provider->loads.back().ad; }
    RewardBasedVideoAd& video() { return ads->reward_based_video_instance(); }

    testing::RecordingAdProvider* provider = nullptr;
    AdSystem* ads = nullptr;
};

TEST_F(AdSystemTest, NothingIsMadeOrLoadedBeforeInitialising) {
    BannerView banner = ads->create_banner(k_unit, k_standard_banner, AdPosition::top);
    banner.load(AdRequest{});
    InterstitialAd interstitial = ads->create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    video().load(AdRequest{}, k_unit);
    EXPECT_TRUE(journal().empty());
    // Five calls leave three lines: the load calls on the refused banner and interstitial add none
    // of their own.
    EXPECT_EQ(log_texts(),
              (Journal{"ads: a banner was made before the ad network was initialised",
                       "ads: an interstitial was made before the ad network was "
                       "initialised",
                       "ads: an ad was loaded before the ad network was initialised"}));
    ads->initialize(k_app);
    video().load(AdRequest{}, k_unit);
    // The refused calls are not replayed after initialising. The rewarded video only loads because
    // it is asked for again.
    EXPECT_EQ(journal(), (Journal{std::string("initialize ") + k_app,
                                  std::string("load rewarded_video ") + k_unit}));
}

TEST_F(AdSystemTest, AnAdIsLoadedFromTheFrameAfterItsEventUntilItIsShown) {
    ads->initialize(k_app);
    InterstitialAd interstitial = ads->create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    const AdId id = last_loaded();
    // A step without any event shows that time alone does not make the ad ready.
    step();
    EXPECT_FALSE(interstitial.is_loaded());
    report(id, AdEventKind::loaded);
    EXPECT_FALSE(interstitial.is_loaded()); // queued until the input phase
    step();
    EXPECT_TRUE(interstitial.is_loaded());
    run_frames(10);
    EXPECT_TRUE(interstitial.is_loaded());
    interstitial.show();
    EXPECT_FALSE(interstitial.is_loaded());
    interstitial.show(); // shown already: nothing more
    // The journal holds a single show for this ID although show() was called twice.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "show " + std::to_string(id)), 1);
}

TEST_F(AdSystemTest, ALoadOnItsWayOrReadyIsKeptAndAFailedOneMayBeTriedAgain) {
    ads->initialize(k_app);
    InterstitialAd interstitial = ads->create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    // The first load is still waiting for its event, so this one must not reach the provider.
    interstitial.load(AdRequest{});
    EXPECT_EQ(provider->loads.size(), 1u);
    report(last_loaded(), AdEventKind::failed_to_load);
    step();
    EXPECT_FALSE(interstitial.is_loaded());
    // The failure has ended the first load, so this call makes a second one, and last_loaded()
    // below refers to that.
    interstitial.load(AdRequest{});
    EXPECT_EQ(provider->loads.size(), 2u);
    report(last_loaded(), AdEventKind::loaded);
    step();
    // The ad is ready now; loading again neither reaches the provider nor throws the ready ad
    // away.
    interstitial.load(AdRequest{});
    EXPECT_EQ(provider->loads.size(), 2u);
    EXPECT_TRUE(interstitial.is_loaded());
}

TEST_F(AdSystemTest, ClosedHandlersRunOnTheMainThreadInTheNextInputPhase) {
    auto& probe = world.create_object("probe").add_component<UpdateProbe>();
    ads->initialize(k_app);
    const std::thread::id main_thread = std::this_thread::get_id();
    Journal calls;
    video().add_closed_handler([&](RewardBasedVideoAd& sender, const AdEventArgs&) {
        calls.push_back(&sender == &video() ? "first" : "wrong sender");
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        // The probe records the frame number in its update. If the handler ran in or after the
        // update pass, both numbers would be equal and this would fail.
        EXPECT_LT(probe.last_update_frame, world.frame_count()); // before the updates
    });
    video().add_closed_handler(
        [&](RewardBasedVideoAd&, const AdEventArgs&) { calls.push_back("second"); });
    video().load(AdRequest{}, k_unit);
    const AdId id = last_loaded();
    // The event comes from another thread, but joining it first means the report is complete
    // before the step, so the result does not depend on timing.
    std::thread([&] { report(id, AdEventKind::loaded); }).join();
    step();
    ASSERT_TRUE(video().is_loaded());
    video().show();
    std::thread([&] { report(id, AdEventKind::closed); }).join();
    // The report itself must not call any handler, as it would do so on the reporting thread.
    EXPECT_TRUE(calls.empty());
    step();
    EXPECT_EQ(calls, (Journal{"first", "second"}));
    report(id, AdEventKind::closed); // not on screen any more: no second close
    step();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AdSystemTest, ARemovedOrFailingHandlerLeavesTheOthers) {
    ads->initialize(k_app);
    Journal calls;
    const int gone = video().add_closed_handler(
        [&](RewardBasedVideoAd&, const AdEventArgs&) { calls.push_back("removed"); });
    // The throwing handler is registered between the other two, so "kept" can only be called if
    // the exception is caught for each handler and the rest still run.
    video().add_closed_handler(
        [](RewardBasedVideoAd&, const AdEventArgs&) { throw std::runtime_error("broken"); });
    video().add_closed_handler(
        [&](RewardBasedVideoAd&, const AdEventArgs&) { calls.push_back("kept"); });
    video().remove_closed_handler(gone);
    EXPECT_EQ(video().closed_handler_count(), 2u);
    video().load(AdRequest{}, k_unit);
    report(last_loaded(), AdEventKind::loaded);
    step();
    video().show();
    report(last_loaded(), AdEventKind::closed);
    step();
    EXPECT_EQ(calls, (Journal{"kept"}));
    EXPECT_TRUE(logged("ads: a rewarded video closed handler failed: broken"));
}

TEST_F(AdSystemTest, BannersAndInterstitialsGoWithTheirSceneAndTheVideoStays) {
    ads->initialize(k_app);
    BannerView banner = ads->create_banner(k_unit, k_standard_banner, AdPosition::top);
    banner.load(AdRequest{});
    // Each ID is stored before the next load, because last_loaded() moves on with every one.
    const AdId banner_id = last_loaded();
    InterstitialAd interstitial = ads->create_interstitial(k_unit);
    interstitial.load(AdRequest{});
    const AdId interstitial_id = last_loaded();
    video().load(AdRequest{}, k_unit);
    const AdId video_id = last_loaded();
    report(video_id, AdEventKind::loaded);
    step();

    // The scene change has to make the system forget both scene ads exactly once each, while the
    // video loaded before it stays ready.
    world.load_scene("MainMenu");
    step();
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "forget " + std::to_string(banner_id)),
              1);
    EXPECT_EQ(
        std::count(journal().begin(), journal().end(), "forget " + std::to_string(interstitial_id)),
        1);
    report(interstitial_id, AdEventKind::loaded); // too late: nobody keeps it
    step();
    EXPECT_FALSE(interstitial.is_loaded());
    interstitial.show();
    banner.load(AdRequest{});
    // The three loads are those made before the scene change; the old banner's handle can still be
    // called but loads nothing.
    EXPECT_EQ(provider->loads.size(), 3u);
    EXPECT_TRUE(video().is_loaded());
}

TEST_F(AdSystemTest, AnAppIdOutOfFormIsReportedWithoutItself) {
    ads->initialize("my-app");
    // The whole text is compared, so the rejected ID cannot appear in the log line.
    EXPECT_EQ(log_texts(), (Journal{"ads: the app ID is not in the ad network's form"}));
}

} // namespace
} // namespace toni
