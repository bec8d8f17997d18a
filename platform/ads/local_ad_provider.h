#pragma once

#include "platform/ads/ad_config.h"
#include "platform/ads/ad_provider.h"
#include "platform/core/handle.h"

#include <cstdint>
#include <vector>

namespace toni {

class SceneObject;
class World;

// House ads, with no network behind them. Whether a load fails is drawn when it is asked for
// (from a generator of its own, so the game's draws stay as they are) and reported after the
// configured delay in the world's unscaled time, so ads keep loading while the game is paused,
// as a network's would. A banner is drawn at the top edge once loaded and taps pass through it;
// a full-screen ad covers the screen until its close button is pressed. As on a real network,
// one full-screen ad is up at a time: a show while another is up waits, in the order asked, and
// comes up once the one before has closed. Its events go through the sink like any network's:
// the game sees them in the next frame's input phase.
class LocalAdProvider : public AdProvider {
public:
    LocalAdProvider(World& world, LocalAdSettings settings);

    void initialize(const std::string& app_id, AdEventSink& events) override;
    void load(const AdLoad& load) override;
    void show(AdId ad) override;
    void forget(AdId ad) override;
    void scene_unloaded() override;
    void poll() override;

    // Names of the objects the ads are drawn with.
    static constexpr const char* k_banner_name = "house_ad_banner";
    static constexpr const char* k_interstitial_name = "house_ad_interstitial";
    static constexpr const char* k_rewarded_video_name = "house_ad_rewarded_video";
    static constexpr const char* k_close_button_name = "close"; // child of a full-screen ad

private:
    struct Pending {
        AdLoad load;
        double ready_at; // unscaled seconds
        bool fails;
    };
    struct OnScreen {
        AdId ad;
        AdFormat format;
        Ref<SceneObject> root;
    };

    double draw(); // in [0, 1)
    double now() const;
    SceneObject& build_banner(const AdLoad& load);
    SceneObject& build_full_screen(AdId ad, AdFormat format);
    void close(AdId ad);
    bool full_screen_up() const;
    void put_on_screen(const AdLoad& load);
    void show_next_waiting();

    World& world_;
    LocalAdSettings settings_;
    uint64_t draw_state_;
    AdEventSink* events_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<AdLoad> ready_;   // loaded full-screen ads, waiting to be shown
    std::vector<AdLoad> waiting_; // shown while another was up, in the order asked
    std::vector<OnScreen> on_screen_;
};

} // namespace toni
