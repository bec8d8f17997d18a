/*
 * House ads drawn as ordinary world objects. A load waits in pending_ until poll finds its time
 * has come; a banner then goes straight to on_screen_, while a full-screen ad moves to ready_
 * until show puts it on screen or queues it in waiting_. Closing or forgetting an ad brings up the
 * next in the queue. Results reach the game only as events to the sink given to initialize, and
 * loads make no progress unless poll keeps being called.
 */
#include "platform/ads/local_ad_provider.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/right_to_left_mirror.h"
#include "platform/ui/selectable.h"

#include <algorithm>

namespace toni {
namespace {

const Color k_label_color{1.0f, 1.0f, 1.0f, 1.0f};

// A label over the part of its parent between the anchors.
void add_label(World& world, SceneObject& parent, const char* name, const char* text, int font_size,
               Vec2 anchor_min, Vec2 anchor_max) {
    SceneObject& o = world.create_detached(name, &parent);
    auto& rect = o.add_component<RectTransform>();
    rect.set_anchors(anchor_min, anchor_max);
    // The anchors alone set the area: a zero size adds nothing to the span between them.
    rect.set_size({0.0f, 0.0f});
    auto& label = o.add_component<Text>();
    label.set_text(text);
    label.set_font_size(font_size);
    label.set_color(k_label_color);
}

} // namespace

LocalAdProvider::LocalAdProvider(World& world, LocalAdSettings settings)
    : world_(world), settings_(settings), draw_state_(settings.seed) {}

// Only the sink's address is kept, so the sink must outlive its use here. Until this is called,
// ads still load and show, but no event is reported.
void LocalAdProvider::initialize(const std::string&, AdEventSink& events) {
    events_ = &events;
}

double LocalAdProvider::draw() {
    // splitmix64: the same draws for a seed on every platform.
    uint64_t z = (draw_state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53. The largest result
    // is (2^53 - 1) / 2^53, so 1.0 is never reached.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double LocalAdProvider::now() const {
    return world_.unscaled_time();
}

void LocalAdProvider::load(const AdLoad& load) {
    // The strict comparison makes a rate of 0 never fail and a rate of 1 always fail. Each load
    // takes one draw whatever the rate, so for a given seed the outcome depends on the order of
    // loads.
    const bool fails = draw() < settings_.failure_rate;
    pending_.push_back({load, now() + settings_.load_seconds, fails});
}

void LocalAdProvider::poll() {
    const double t = now();
    for (size_t i = 0; i < pending_.size();) {
        // An ad is due at the exact moment too: asked for at 10 s with a 2 s delay, it is taken by
        // a poll at 12 s.
        if (pending_[i].ready_at > t) {
            ++i;
            continue;
        }
        // Taken out before the erase, which destroys the entry. The next entry slides into place
        // i, so the index stays put on this path.
        const Pending done = std::move(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!done.fails) {
            if (done.load.format == AdFormat::banner)
                on_screen_.push_back({done.load.ad, AdFormat::banner, &build_banner(done.load)});
            else
                ready_.push_back(done.load);
        }
        // Reported after the lists are updated, so a sink that answers at once with show finds the
        // ad in ready_.
        if (events_)
            events_->report(
                {done.load.ad, done.fails ? AdEventKind::failed_to_load : AdEventKind::loaded});
    }
}

// An ad that is not ready is ignored. Showing uses up the ready entry, so a second show does
// nothing until the ad has been loaded again.
void LocalAdProvider::show(AdId ad) {
    auto it = std::find_if(ready_.begin(), ready_.end(), [ad](auto& l) { return l.ad == ad; });
    if (it == ready_.end()) return;
    const AdLoad load = *it;
    ready_.erase(it);
    // The queue is checked as well as the screen: while close reports its event, nothing is up but
    // others may be waiting, and a show made then must not overtake them.
    if (full_screen_up() || !waiting_.empty())
        waiting_.push_back(load);
    else
        put_on_screen(load);
}

bool LocalAdProvider::full_screen_up() const {
    return std::any_of(on_screen_.begin(), on_screen_.end(),
                       [](const OnScreen& s) { return s.format != AdFormat::banner; });
}

void LocalAdProvider::put_on_screen(const AdLoad& load) {
    on_screen_.push_back({load.ad, load.format, &build_full_screen(load.ad, load.format)});
}

void LocalAdProvider::close(AdId ad) {
    auto it =
        std::find_if(on_screen_.begin(), on_screen_.end(), [ad](auto& s) { return s.ad == ad; });
    if (it == on_screen_.end()) return;
    if (it->root) world_.destroy(*it->root);
    // The entry goes before the next ad is tried, since show_next_waiting does nothing while a
    // full-screen ad is still listed.
    on_screen_.erase(it);
    if (events_) events_->report({ad, AdEventKind::closed});
    show_next_waiting();
}

void LocalAdProvider::show_next_waiting() {
    if (waiting_.empty() || full_screen_up()) return;
    const AdLoad next = waiting_.front();
    waiting_.erase(waiting_.begin());
    put_on_screen(next);
}

// Drops the ad at whatever stage it has reached, without a closed event. If it was the full-screen
// ad in view, the next one waiting takes its place.
void LocalAdProvider::forget(AdId ad) {
    std::erase_if(pending_, [ad](const Pending& p) { return p.load.ad == ad; });
    std::erase_if(ready_, [ad](const AdLoad& l) { return l.ad == ad; });
    std::erase_if(waiting_, [ad](const AdLoad& l) { return l.ad == ad; });
    std::erase_if(on_screen_, [this, ad](const OnScreen& s) {
        if (s.ad != ad) return false;
        if (s.root) world_.destroy(*s.root);
        return true;
    });
    show_next_waiting();
}

void LocalAdProvider::scene_unloaded() {
    // The scene took the drawings with it: a full-screen ad that was up counts as closed.
    if (events_)
        for (const OnScreen& s : on_screen_)
            if (s.format != AdFormat::banner) events_->report({s.ad, AdEventKind::closed});
    // Those still waiting never came up, but the network dropped them with the screen.
    if (events_)
        for (const AdLoad& l : waiting_) events_->report({l.ad, AdEventKind::closed});
    // Pending and ready loads are kept, so an ad not yet shown can still come up after the scene
    // change unless it is forgotten.
    on_screen_.clear();
    waiting_.clear();
}

SceneObject& LocalAdProvider::build_banner(const AdLoad& load) {
    SceneObject& root = world_.create_object(k_banner_name);
    auto& rect = root.add_component<RectTransform>();
    const float edge = load.position == AdPosition::top ? 1.0f : 0.0f;
    rect.set_anchors({0.5f, edge}, {0.5f, edge});
    // The pivot lies on the same edge as the anchors, so the banner's full height extends inward
    // from that edge: 1 is the top, 0 the bottom.
    rect.set_pivot({0.5f, edge});
    rect.set_size({static_cast<float>(load.size.width), static_cast<float>(load.size.height)});
    root.add_component<Panel>().set_tap_target(false); // a house banner leads nowhere
    add_label(world_, root, "text", "Toni: new missions are on their way", 18, {0.0f, 0.0f},
              {1.0f, 1.0f});
    return root;
}

SceneObject& LocalAdProvider::build_full_screen(AdId ad, AdFormat format) {
    const bool video = format == AdFormat::rewarded_video;
    SceneObject& root = world_.create_object(video ? k_rewarded_video_name : k_interstitial_name);
    auto& rect = root.add_component<RectTransform>();
    rect.set_anchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect.set_size({0.0f, 0.0f});
    auto& backdrop = root.add_component<Panel>(); // a tap target: the game below gets no taps
    backdrop.set_sprite("house_ad");              // opaque, as a network's full-screen ad is
    backdrop.set_color(Color(1.0f));
    add_label(world_, root, "title", "Toni", 64, {0.1f, 0.55f}, {0.9f, 0.75f});
    add_label(world_, root, "text",
              video ? "A short break from the streets. Close it to play on."
                    : "New missions are on their way. Keep playing!",
              28, {0.1f, 0.35f}, {0.9f, 0.55f});

    SceneObject& close_button = world_.create_detached(k_close_button_name, &root);
    auto& close_rect = close_button.add_component<RectTransform>();
    close_rect.set_anchors({1.0f, 1.0f}, {1.0f, 1.0f});
    close_rect.set_pivot({1.0f, 1.0f});
    // Measured from the top right corner to the button's own top right corner, so the 72-unit
    // square lies between 24 and 96 units in from both edges.
    close_rect.set_anchored_position({-24.0f, -24.0f});
    close_rect.set_size({72.0f, 72.0f});
    auto& close_image = close_button.add_component<Image>();
    close_image.set_sprite("icon_close");
    close_image.set_tap_margin(8.0f); // a finger's size to hit on a phone
    // The handler keeps the ad's id by value but the provider by pointer, so the provider must be
    // alive whenever the button can be pressed.
    close_button.add_component<Button>().on_click().add([this, ad] { close(ad); });
    // Top left while the UI reads right to left, as the scenes' corner buttons go.
    close_button.add_component<RightToLeftMirror>();
    return root;
}

} // namespace toni
