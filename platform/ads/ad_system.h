#pragma once

#include "platform/ads/ad_config.h"
#include "platform/ads/ad_provider.h"
#include "platform/core/system.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace toni {

class AdSystem;

// What a closed event carries: nothing the game reads.
struct AdEventArgs {};

// A banner made by AdSystem::create_banner; it shows itself once loaded. An empty handle, or
// one whose scene has gone, does nothing.
class BannerView {
public:
    BannerView() = default;
    void load(const AdRequest& request);

private:
    friend class AdSystem;
    BannerView(AdSystem* ads, AdId id) : ads_(ads), id_(id) {}
    AdSystem* ads_ = nullptr;
    AdId id_ = 0;
};

// A full-screen ad made by AdSystem::create_interstitial. It counts as loaded from the moment
// it is ready until it has been shown; showing it again needs a new load.
class InterstitialAd {
public:
    InterstitialAd() = default;
    void load(const AdRequest& request);
    bool is_loaded() const;
    void show();

private:
    friend class AdSystem;
    InterstitialAd(AdSystem* ads, AdId id) : ads_(ads), id_(id) {}
    AdSystem* ads_ = nullptr;
    AdId id_ = 0;
};

// The one rewarded-video ad of the ad network, shared by every scene. Loaded, shown, closed and
// loaded again; each close calls the closed handlers on the main thread.
class RewardBasedVideoAd {
public:
    using ClosedHandler = std::function<void(RewardBasedVideoAd& sender, const AdEventArgs& args)>;

    RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
    RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

    void load(const AdRequest& request, const std::string& unit_id);
    bool is_loaded() const;
    void show();

    // The id removes the handler again: a behaviour that adds one removes it when it goes.
    int add_closed_handler(ClosedHandler handler);
    void remove_closed_handler(int id);
    size_t closed_handler_count() const { return handlers_.size(); }

private:
    friend class AdSystem;
    RewardBasedVideoAd(AdSystem& ads, AdId id) : ads_(ads), id_(id) {}
    void call_closed_handlers();

    AdSystem& ads_;
    AdId id_;
    std::vector<std::pair<int, ClosedHandler>> handlers_;
    int next_handler_ = 1;
};

// The ad network interface the game speaks to, over a provider that does the ad work. It keeps
// each ad's state on the main thread; the provider's events, which may come from any thread,
// are queued and applied in the input phase (the closed handlers run there). Banners and
// interstitials belong to the scene that made them and go with it; the rewarded video stays.
class AdSystem : public System, private AdEventSink {
public:
    AdSystem(std::unique_ptr<AdProvider> provider, AdConfig config);
    ~AdSystem() override;

    // The app ID and unit IDs the game uses (assets/config.json).
    const AdConfig& config() const { return config_; }

    // Must come before any ad is made or loaded; may come again.
    void initialize(const std::string& app_id);
    bool initialized() const { return initialized_; }

    RewardBasedVideoAd& reward_based_video_instance() { return *rewarded_; }
    BannerView create_banner(const std::string& unit_id, AdSize size, AdPosition position);
    InterstitialAd create_interstitial(const std::string& unit_id);

    void input_phase() override;
    void on_scene_unloaded() override;

private:
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardBasedVideoAd;

    enum class State { idle, loading, loaded, failed, showing, closed };
    struct Slot {
        AdLoad load;
        State state = State::idle;
        bool scene_bound = true;
    };

    void load(AdId id, const AdRequest& request, const std::string* unit_id);
    bool is_loaded(AdId id) const;
    void show(AdId id);
    AdId add_slot(AdLoad load, bool scene_bound);
    Slot* slot(AdId id);
    const Slot* slot(AdId id) const;

    void report(AdEvent event) override; // any thread
    void apply(AdEvent event);           // main thread

    AdConfig config_;
    bool initialized_ = false;
    std::vector<Slot> slots_; // in id order
    AdId next_id_ = 1;
    std::unique_ptr<RewardBasedVideoAd> rewarded_;
    std::unique_ptr<AdProvider> provider_; // last: it goes first, while the rest still lives
};

} // namespace toni
