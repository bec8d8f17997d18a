#pragma once

#include "platform/ads/ad_system.h"
#include "platform/core/behaviour.h"

namespace toni {

// Advertising in the scene it is placed in: a banner at the top of the screen, one interstitial
// shown as soon as it has loaded, and rewarded videos shown as soon as one has loaded and
// requested again each time one is closed (no reward is granted). The app ID and unit IDs come
// from the configuration; the scene sets nothing.
class z_Ads : public Behaviour {
public:
    z_Ads() = default;

    // The rewarded video's closed handler: asks for the next one. Runs on the main thread, in
    // the input phase; touches no game state.
    void HandleRewardBasedVideoClosed(RewardBasedVideoAd& sender, const AdEventArgs& args);

protected:
    void start() override;
    void update() override;
    void on_destroy() override;

private:
    AdSystem& ads() const;
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();

    BannerView bannerView;
    InterstitialAd interstitial;
    RewardBasedVideoAd* rewardBasedVideo = nullptr; // the ad network's one shared object
    int closed_handler_ = 0;                        // 0: none added
};

} // namespace toni
