/*
 * Links a scene to the ad network. start initialises the network, subscribes to the rewarded
 * video's closed event and requests a rewarded video, a banner and an interstitial; update polls
 * the two full-screen ads and shows them once loaded. Closing a rewarded video requests another,
 * until on_destroy removes the handler.
 */
#include "game/frontend/z_Ads.h"

#include "platform/core/world.h"

#include <stdexcept>

namespace toni {

// Throws rather than returning null, so callers use the reference without a check.
AdSystem& z_Ads::ads() const {
    auto* ads = world().system<AdSystem>();
    if (!ads) throw std::runtime_error("this world has no ad service");
    return *ads;
}

void z_Ads::start() {
    AdSystem& network = ads();
    network.initialize(network.config().app_id);
    // Must be set before RequestRewardBasedVideo runs, which uses the pointer unchecked.
    rewardBasedVideo = &network.reward_based_video_instance();
    closed_handler_ = rewardBasedVideo->add_closed_handler(
        [this](RewardBasedVideoAd& sender, const AdEventArgs& args) {
            HandleRewardBasedVideoClosed(sender, args);
        });
    RequestRewardBasedVideo();
    RequestBanner();
    RequestInterstitial();
}

void z_Ads::update() {
    if (interstitial.is_loaded()) interstitial.show();
    if (rewardBasedVideo && rewardBasedVideo->is_loaded()) rewardBasedVideo->show();
}

void z_Ads::on_destroy() {
    // The shared object outlives this scene: it must not call a behaviour that has gone.
    if (rewardBasedVideo && closed_handler_)
        rewardBasedVideo->remove_closed_handler(closed_handler_);
}

void z_Ads::RequestRewardBasedVideo() {
    rewardBasedVideo->load(AdRequest{}, ads().config().rewarded_video_unit_id);
}

void z_Ads::RequestBanner() {
    bannerView =
        ads().create_banner(ads().config().banner_unit_id, k_standard_banner, AdPosition::top);
    bannerView.load(AdRequest{});
}

void z_Ads::RequestInterstitial() {
    interstitial = ads().create_interstitial(ads().config().interstitial_unit_id);
    interstitial.load(AdRequest{});
}

void z_Ads::HandleRewardBasedVideoClosed(RewardBasedVideoAd&, const AdEventArgs&) {
    RequestRewardBasedVideo();
}

} // namespace toni
