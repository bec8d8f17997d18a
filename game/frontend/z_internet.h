#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/net/page_fetch_service.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace toni {

// The connectivity gate: checks that the device reaches the internet by fetching the start of
// a well-known page (the check page of the configuration), at start-up, on the first frame and
// then every 160 s of game time. A failed check shows the no-connection panel; only its retry
// button hides it again, once the page answers with the page marker. Fetches run off the main
// thread, one at a time; each decision is taken on the main thread when its fetch has finished.
class z_internet : public Behaviour {
public:
    z_internet() = default;

    static void declare(TypeBuilder<z_internet>& type);

    static constexpr size_t k_page_characters = 80;
    static constexpr float k_recheck_seconds = 160.0f; // game time between periodic checks

    // The fetch: `done` gets, on the main thread once the fetch has finished, the page's first
    // 80 characters padded with code 0 to exactly 80, or "" for no connection. One fetch is in
    // flight at a time: an ask made while one runs is answered by the next fetch, which starts
    // when the running one ends (asks for the same page share it).
    void GetHtmlFromUri(const std::string& resource, std::function<void(const std::string&)> done);
    // What a finished fetch means: "" unless the page answered with a status from 200 to 298
    // and its start was read; otherwise its text padded with code 0 to k_page_characters.
    static std::string html_from_page(const PageFetchResult& page);

    // The retry button: checks again and hides the panel if the page carries the marker.
    void Recheck_action();
    // The leave button: loads the main menu.
    void out_action();

    Ref<SceneObject> panelchknet; // the no-connection panel, hidden when the scene loads

protected:
    void start() override;
    void update() override;
    void on_destroy() override;

private:
    struct Ask {
        std::string resource;
        std::function<void(const std::string&)> done;
    };

    void enable_panelchknet();
    Sequence check_the_internet();
    PageFetchService& fetch_service() const;
    void start_next_fetch();
    void fetch_finished(const PageFetchResult& page);

    bool Recheck_Internet = true; // a periodic check is due
    PageFetch in_flight_;
    std::vector<Ask> answering_; // the asks the fetch in flight answers
    std::vector<Ask> waiting_;   // the asks for the fetches after it
};

} // namespace toni
