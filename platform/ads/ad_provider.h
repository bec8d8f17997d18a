#pragma once

#include <cstdint>
#include <string>

namespace toni {

enum class AdFormat { banner, interstitial, rewarded_video };

// A banner's size in density-independent pixels (canvas units).
struct AdSize {
    int width = 0;
    int height = 0;
};
inline constexpr AdSize k_standard_banner{320, 50};

enum class AdPosition { top, bottom };

// What an ad is asked for with. The game asks with an empty one: no keywords, no test devices,
// no targeting.
struct AdRequest {};

// Names one ad made through the ad system; never reused.
using AdId = uint32_t;

// One ad to load, as a provider receives it.
struct AdLoad {
    AdId ad = 0;
    AdFormat format = AdFormat::banner;
    std::string unit_id;
    AdRequest request;
    AdSize size;                           // banners
    AdPosition position = AdPosition::top; // banners
};

enum class AdEventKind { loaded, failed_to_load, closed };

struct AdEvent {
    AdId ad = 0;
    AdEventKind kind = AdEventKind::loaded;
};

// Where a provider reports what became of its ads. Safe to call from any thread: the events
// reach the game on the main thread, in the input phase of the next frame.
class AdEventSink {
public:
    virtual void report(AdEvent event) = 0;

protected:
    ~AdEventSink() = default;
};

// An ad network as the ad system drives it. Every call comes on the main thread.
class AdProvider {
public:
    virtual ~AdProvider() = default;

    // Before anything else, once per start of an ad-showing behaviour.
    virtual void initialize(const std::string& app_id, AdEventSink& events) = 0;
    // Loads in the background; reports loaded or failed_to_load. A banner shows itself once it
    // has loaded.
    virtual void load(const AdLoad& load) = 0;
    // Shows a loaded full-screen ad (interstitial or rewarded video); reports closed when the
    // player has closed it.
    virtual void show(AdId ad) = 0;
    // The ad is not wanted any more (its scene has gone): drop it and take it off the screen,
    // reporting nothing more about it.
    virtual void forget(AdId ad) = 0;
    // The scene has been torn down, and with it anything drawn into it.
    virtual void scene_unloaded() {}
    // Once a frame, in the input phase.
    virtual void poll() {}
};

} // namespace toni
