#pragma once

#include "platform/ads/ad_system.h"
#include "platform/net/page_fetch_service.h"
#include "platform/ui/ui_system.h"
#include "tests/ads/recording_ad_provider.h"
#include "tests/support/test_world.h"

#include <string>
#include <vector>

namespace toni::testing {

// A test world for the front end's behaviours: the UI, a page fetch service whose pages the test
// answers by hand, and an ad system over a recording provider. The fixture scenes (online scene
// 5, "MainMenu") come from tests/frontend/fixtures.
class FrontendWorld : public TestWorld {
protected:
    static constexpr const char* k_check_page = "http://pages.test/check";
    static constexpr const char* k_marker = "Example Domain";
    static constexpr const char* k_app = "ca-app-pub-1234567890123456~1111111111";
    static constexpr const char* k_banner = "ca-app-pub-1234567890123456/2222222222";
    static constexpr const char* k_interstitial = "ca-app-pub-1234567890123456/3333333333";
    static constexpr const char* k_video = "ca-app-pub-1234567890123456/4444444444";

    static void SetUpTestSuite();
    FrontendWorld();

    struct Fetch {
        PageFetchRequest request;
        PageFetchService::Reply reply;
    };
    // Answers the oldest fetch still waiting, the way the service would: the text cut to the
    // characters asked for. The answer reaches the game in the next frame's input phase.
    void answer(long status, const std::string& body);
    void answer_failure();

    // Loads the online scene (in place of the one before) and runs its first frame: start
    // hooks, first updates.
    void open_online_scene();
    bool panel_shown() const;
    void press(const std::string& button); // "Retry" or "Leave" on the panel, delivered next step

    // Before the services, which are built with them.
    std::vector<Fetch> fetches; // waiting for an answer, oldest first
    RecordingAdProvider* ad_provider = nullptr;
    UiSystem& ui;
    PageFetchService& net;
    AdSystem& ads;
    const std::vector<std::string>& ad_journal;
};

} // namespace toni::testing
