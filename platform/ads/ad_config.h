#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toni {

// How the local provider's house ads behave.
struct LocalAdSettings {
    double load_seconds = 2.0; // from a load request to the ad being ready (or failing), >= 0,
                               // in unscaled seconds: ads keep loading while the game is paused
    double failure_rate = 0.0; // 0..1, the share of loads that fail
    uint64_t seed = 1;         // of the draws that pick the loads that fail
};

// The "ads" section of the configuration file: the app's ID and its three ad units.
struct AdConfig {
    std::string app_id;                 // "app_id": ca-app-pub-<16 digits>~<10 digits>
    std::string banner_unit_id;         // "banner_unit_id": ca-app-pub-<16 digits>/<10 digits>
    std::string interstitial_unit_id;   // "interstitial_unit_id"
    std::string rewarded_video_unit_id; // "rewarded_video_unit_id"
    LocalAdSettings local;              // "local_provider": load_seconds, failure_rate, seed
};

// Reads the "ads" section of `path` (assets/config.json). Anything missing, of the wrong kind,
// out of range or not in the ad network's ID form gives one error line naming the key, and
// that value stays empty (or at its default).
AdConfig load_ad_config(const std::string& path);

// The ad network's ID forms: an app ID "ca-app-pub-" 16 digits "~" 10 digits; an ad unit ID
// the same with "/" in place of "~".
bool is_ad_app_id(std::string_view id);
bool is_ad_unit_id(std::string_view id);

} // namespace toni
