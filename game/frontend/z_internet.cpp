/*
 * Queues page fetches and turns their results into showing or hiding the no-connection panel.
 * GetHtmlFromUri adds an ask, start_next_fetch launches one fetch for the page at the head of the
 * queue, and fetch_finished hands the text to the asks it answers. The start-up check, the timed
 * sequence and the retry button share this queue and differ in what they do with the text.
 */
#include "game/frontend/z_internet.h"

#include "platform/core/world.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace toni {

void z_internet::declare(TypeBuilder<z_internet>& type) {
    type.field("panelchknet", &z_internet::panelchknet)
        .required()
        .operation("Recheck_action", &z_internet::Recheck_action)
        .operation("out_action", &z_internet::out_action);
}

std::string z_internet::html_from_page(const PageFetchResult& page) {
    // Success ends at 298: a 299 counts as no connection.
    if (!page.ok() || page.status < 200 || page.status > 298) return {};
    std::string html = page.text;
    // A page of 30 characters gains 50 zero codes. Even a blank page that was reached gives a
    // non-empty string, so callers can take empty to mean no connection.
    if (page.characters < k_page_characters) html.append(k_page_characters - page.characters, '\0');
    return html;
}

// ---- fetching, one at a time

PageFetchService& z_internet::fetch_service() const {
    auto* service = world().system<PageFetchService>();
    if (!service) throw std::runtime_error("this world has no page fetch service");
    return *service;
}

void z_internet::GetHtmlFromUri(const std::string& resource,
                                std::function<void(const std::string&)> done) {
    waiting_.push_back({resource, std::move(done)});
    if (!in_flight_.in_flight()) start_next_fetch();
}

void z_internet::start_next_fetch() {
    if (waiting_.empty()) return;
    // Copied, because the partition below moves the asks about and the erase removes this one.
    const std::string resource = waiting_.front().resource;
    // With pages A, B, A waiting, both asks for A move to the front in their order and share one
    // fetch; B stays for the next.
    const auto same = std::stable_partition(waiting_.begin(), waiting_.end(),
                                            [&](const Ask& a) { return a.resource == resource; });
    answering_.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(same));
    waiting_.erase(waiting_.begin(), same);
    in_flight_ = fetch_service().fetch(
        resource, k_page_characters, [this](const PageFetchResult& page) { fetch_finished(page); });
}

void z_internet::fetch_finished(const PageFetchResult& page) {
    const std::string html = html_from_page(page);
    // Moved out first, because start_next_fetch refills answering_ with the asks of the following
    // fetch.
    std::vector<Ask> answered = std::move(answering_);
    answering_.clear();
    start_next_fetch(); // first, so that an ask made by an answer waits its turn
    for (Ask& ask : answered) ask.done(html);
}

void z_internet::on_destroy() {
    in_flight_.cancel(); // its answer would find nobody
    // The queued callbacks are dropped too, since some of them capture this behaviour.
    answering_.clear();
    waiting_.clear();
}

// ---- the checks

void z_internet::start() {
    GetHtmlFromUri(fetch_service().connectivity().check_page, [this](const std::string& html) {
        if (html.empty()) enable_panelchknet();
    });
}

void z_internet::update() {
    if (Recheck_Internet) {
        // Cleared before the sequence starts, so update does not start another check each frame;
        // the sequence sets it again at its end.
        Recheck_Internet = false;
        start_sequence(check_the_internet());
    }
}

Sequence z_internet::check_the_internet() {
    // Shared with the answer, which may come after this sequence has been stopped.
    auto html = std::make_shared<std::optional<std::string>>();
    GetHtmlFromUri(fetch_service().connectivity().check_page,
                   [html](const std::string& answer) { *html = answer; });
    while (!*html) co_await next_frame();
    if ((*html)->empty()) enable_panelchknet();
    // The wait begins after the answer, so checks are 160 s plus the fetch time apart.
    co_await wait_seconds(k_recheck_seconds);
    Recheck_Internet = true;
}

void z_internet::Recheck_action() {
    GetHtmlFromUri(fetch_service().connectivity().check_page, [this](const std::string& html) {
        if (html.empty())
            enable_panelchknet();
        else if (html.find(fetch_service().connectivity().page_marker) != std::string::npos &&
                 panelchknet)
            panelchknet->set_active(false);
        // A page without the marker (a network's sign-in page) leaves the panel as it is.
    });
}

void z_internet::out_action() {
    world().load_scene("MainMenu");
}

void z_internet::enable_panelchknet() {
    if (panelchknet) panelchknet->set_active(true);
}

} // namespace toni
