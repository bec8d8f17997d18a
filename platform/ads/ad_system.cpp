/*
 * Gives the game handles to ads and drives a provider on their behalf. A handle holds an ID, and
 * the system finds the slot with the ad's state under it: idle, loading, loaded, showing, then
 * closed, or failed after loading. Provider reports are posted to the main thread and change a
 * state there only if they fit it. Initialisation must come before making or loading ads, and a
 * scene unload drops the slots bound to the scene while the rewarded video stays.
 */
#include "platform/ads/ad_system.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

#include <algorithm>
#include <exception>

namespace toni {

// ---- handles

void BannerView::load(const AdRequest& request) {
    // A handle with no system behind it ignores the call. The null unit ID keeps the one the slot
    // was made with.
    if (ads_) ads_->load(id_, request, nullptr);
}

void InterstitialAd::load(const AdRequest& request) {
    if (ads_) ads_->load(id_, request, nullptr);
}
bool InterstitialAd::is_loaded() const {
    return ads_ && ads_->is_loaded(id_);
}
void InterstitialAd::show() {
    if (ads_) ads_->show(id_);
}

void RewardBasedVideoAd::load(const AdRequest& request, const std::string& unit_id) {
    ads_.load(id_, request, &unit_id);
}
bool RewardBasedVideoAd::is_loaded() const {
    return ads_.is_loaded(id_);
}
void RewardBasedVideoAd::show() {
    ads_.show(id_);
}

int RewardBasedVideoAd::add_closed_handler(ClosedHandler handler) {
    // The number stored is the one returned: the counter moves on only in the return statement, so
    // IDs do not repeat after a removal.
    handlers_.emplace_back(next_handler_, std::move(handler));
    return next_handler_++;
}

void RewardBasedVideoAd::remove_closed_handler(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void RewardBasedVideoAd::call_closed_handlers() {
    // A handler may add or remove handlers; those present when the event came are called.
    const auto handlers = handlers_;
    const AdEventArgs args;
    for (const auto& [id, handler] : handlers) {
        // Caught for each handler separately, so that one failing does not keep the rest from
        // being called.
        try {
            handler(*this, args);
        } catch (const std::exception& e) {
            log_error(std::string("ads: a rewarded video closed handler failed: ") + e.what());
        }
    }
}

// ---- the system

AdSystem::AdSystem(std::unique_ptr<AdProvider> provider, AdConfig config)
    : config_(std::move(config)), provider_(std::move(provider)) {
    // The single rewarded video is made without a unit ID, which arrives with each load. Its slot
    // is not scene-bound, so its ID stays valid across scene changes.
    AdLoad rewarded;
    rewarded.format = AdFormat::rewarded_video;
    rewarded_.reset(new RewardBasedVideoAd(*this, add_slot(rewarded, false)));
}

AdSystem::~AdSystem() = default;

void AdSystem::initialize(const std::string& app_id) {
    // A malformed ID is only logged; the provider is still initialised with it.
    if (!is_ad_app_id(app_id)) log_error("ads: the app ID is not in the ad network's form");
    provider_->initialize(app_id, *this);
    initialized_ = true;
}

BannerView AdSystem::create_banner(const std::string& unit_id, AdSize size, AdPosition position) {
    if (!initialized_) {
        log_error("ads: a banner was made before the ad network was initialised");
        return {};
    }
    AdLoad banner;
    banner.format = AdFormat::banner;
    banner.unit_id = unit_id;
    banner.size = size;
    banner.position = position;
    return BannerView(this, add_slot(banner, true));
}

InterstitialAd AdSystem::create_interstitial(const std::string& unit_id) {
    if (!initialized_) {
        log_error("ads: an interstitial was made before the ad network was initialised");
        return {};
    }
    AdLoad interstitial;
    interstitial.format = AdFormat::interstitial;
    interstitial.unit_id = unit_id;
    return InterstitialAd(this, add_slot(interstitial, true));
}

// IDs grow and slots are added at the end, which keeps the list sorted by ID. The search in slot()
// depends on that order.
AdId AdSystem::add_slot(AdLoad load, bool scene_bound) {
    load.ad = next_id_++;
    slots_.push_back({std::move(load), State::idle, scene_bound});
    return slots_.back().load.ad;
}

AdSystem::Slot* AdSystem::slot(AdId id) {
    return const_cast<Slot*>(std::as_const(*this).slot(id));
}

const AdSystem::Slot* AdSystem::slot(AdId id) const {
    // Finds the first slot whose ID is not below the one wanted, which may be a later ad when the
    // wanted one was dropped, hence the equality test.
    auto it = std::lower_bound(slots_.begin(), slots_.end(), id,
                               [](const Slot& s, AdId v) { return s.load.ad < v; });
    return it != slots_.end() && it->load.ad == id ? &*it : nullptr;
}

void AdSystem::load(AdId id, const AdRequest& request, const std::string* unit_id) {
    Slot* s = slot(id);
    if (!s) return; // its scene has gone
    if (!initialized_) {
        log_error("ads: an ad was loaded before the ad network was initialised");
        return;
    }
    // One on its way, ready or on screen already: a network keeps it.
    if (s->state == State::loading || s->state == State::loaded || s->state == State::showing)
        return;
    if (unit_id) s->load.unit_id = *unit_id;
    s->load.request = request;
    // Set before the provider is called, because a loaded or failed report counts only while the
    // slot is loading. Idle, failed and closed slots all get here, so an ad can be loaded again.
    s->state = State::loading;
    provider_->load(s->load);
}

bool AdSystem::is_loaded(AdId id) const {
    const Slot* s = slot(id);
    return s && s->state == State::loaded;
}

void AdSystem::show(AdId id) {
    Slot* s = slot(id);
    // Banners are excluded because they appear by themselves once loaded. Each load allows one
    // showing: a second call finds the state changed and does nothing.
    if (!s || s->state != State::loaded || s->load.format == AdFormat::banner) return;
    s->state = State::showing;
    provider_->show(id);
}

void AdSystem::report(AdEvent event) {
    // Can run on a provider's thread, so it touches no slot and carries the event by value.
    world().post_to_main_thread([this, event] { apply(event); });
}

void AdSystem::apply(AdEvent event) {
    Slot* s = slot(event.ad);
    if (!s) return; // forgotten with its scene
    switch (event.kind) {
    case AdEventKind::loaded:
        if (s->state == State::loading) s->state = State::loaded;
        break;
    case AdEventKind::failed_to_load:
        if (s->state == State::loading) s->state = State::failed;
        break;
    case AdEventKind::closed:
        if (s->state != State::showing) break;
        // Changed before the handlers run, so that a handler can load the next video at once;
        // load() would ignore the request while the state was still showing.
        s->state = State::closed;
        if (event.ad == rewarded_->id_) rewarded_->call_closed_handlers();
        break;
    }
}

void AdSystem::input_phase() {
    provider_->poll();
}

void AdSystem::on_scene_unloaded() {
    provider_->scene_unloaded();
    for (const Slot& s : slots_)
        if (s.scene_bound) provider_->forget(s.load.ad);
    // Comes after the forget calls, which need the IDs in the slots. Later events and old handles
    // with these IDs find no slot and have no effect.
    std::erase_if(slots_, [](const Slot& s) { return s.scene_bound; });
}

} // namespace toni
