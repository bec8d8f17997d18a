/*
 * Sets up a world in which tests play the part of the network and the ad provider. Page requests
 * go through the transfer hook into `fetches` instead of out to a server, and answer() or
 * answer_failure() takes the oldest one and calls its reply. Ad calls end in a recording provider,
 * whose journal the tests read.
 */
#include "tests/frontend/frontend_world.h"

#include "game/frontend/register_frontend_types.h"
#include "platform/core/assets.h"
#include "platform/net/page_text.h"
#include "platform/ui/register_ui_types.h"

#include <memory>

namespace toni::testing {
namespace {

AdConfig fixture_ads() {
    AdConfig c;
    c.app_id = "ca-app-pub-1234567890123456~1111111111";
    c.banner_unit_id = "ca-app-pub-1234567890123456/2222222222";
    c.interstitial_unit_id = "ca-app-pub-1234567890123456/3333333333";
    c.rewarded_video_unit_id = "ca-app-pub-1234567890123456/4444444444";
    return c;
}

// Hands ownership to the caller but keeps a plain pointer in `out`, which is valid only as long as
// the new owner keeps the provider.
std::unique_ptr<AdProvider> recording(RecordingAdProvider*& out) {
    auto provider = std::make_unique<RecordingAdProvider>();
    out = provider.get();
    return provider;
}

} // namespace

void FrontendWorld::SetUpTestSuite() {
    register_ui_types();
    register_frontend_types();
    set_assets_dir(TONI_FRONTEND_FIXTURES);
}

// Members are initialised in declaration order: building `ads` fills in ad_provider, and only then
// can ad_journal bind to the provider's journal.
FrontendWorld::FrontendWorld()
    : ui(world.add_system<UiSystem>()),
      net(world.add_system<PageFetchService>(ConnectivityConfig{k_check_page, k_marker})),
      ads(world.add_system<AdSystem>(recording(ad_provider), fixture_ads())),
      ad_journal(ad_provider->journal) {
    net.set_transfer([this](const PageFetchRequest& request, PageFetchService::Reply reply) {
        fetches.push_back({request, std::move(reply)});
    });
}

void FrontendWorld::answer(long status, const std::string& body) {
    ASSERT_FALSE(fetches.empty()) << "no fetch is waiting";
    // Taken out of the list before the reply runs, so a reply that starts another fetch can append
    // to `fetches` without disturbing this one.
    Fetch fetch = std::move(fetches.front());
    fetches.erase(fetches.begin());
    const PageText text = decode_page_text(body, fetch.request.max_characters, true);
    PageFetchResult result;
    result.status = status;
    result.text = text.utf8;
    result.characters = text.characters;
    result.body_bytes = text.bytes_used;
    fetch.reply(result);
}

void FrontendWorld::answer_failure() {
    ASSERT_FALSE(fetches.empty()) << "no fetch is waiting";
    Fetch fetch = std::move(fetches.front());
    fetches.erase(fetches.begin());
    PageFetchResult result;
    result.error = "Couldn't resolve host name";
    fetch.reply(result);
}

void FrontendWorld::open_online_scene() {
    world.load_scene("5");
    step();          // the scene is built at the end of this frame
    // Cleared between the two steps because the new scene's start hooks run in the second, so its
    // own fetches are kept.
    fetches.clear(); // those of a scene that has gone
    step();
}

bool FrontendWorld::panel_shown() const {
    return world.find("Canvas/panelchknet") != nullptr; // finds active objects only
}

void FrontendWorld::press(const std::string& button) {
    ASSERT_TRUE(ui.tap("Canvas/panelchknet/" + button)) << button;
}

} // namespace toni::testing
