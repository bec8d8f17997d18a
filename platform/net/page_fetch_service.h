#pragma once

#include "platform/core/system.h"
#include "platform/net/page_fetch.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace toni {

// What the connectivity gate checks.
struct ConnectivityConfig {
    std::string check_page;  // address of a well-known public page, http or https
    std::string page_marker; // text that page carries within its first 80 characters
};

// The "connectivity" section of the configuration file (assets/config.json): "check_page" and
// "page_marker". A missing or damaged file or section, or a value that is not a string, gives
// one error line and empty values.
ConnectivityConfig load_connectivity_config(const std::string& path);

// One fetch as a transfer receives it.
struct PageFetchRequest {
    std::string url;
    size_t max_characters = 0;
    PageFetchLimits limits;
    std::shared_ptr<const std::atomic<bool>> cancelled; // set when nobody waits for it any more
};

struct PageFetchJob;

// A fetch that has been started. Cancelling it (on the main thread) means its completion will
// never run; the transfer behind it stops soon after.
class PageFetch {
public:
    PageFetch() = default;
    explicit PageFetch(std::shared_ptr<PageFetchJob> job) : job_(std::move(job)) {}

    void cancel();
    // Started and neither answered on the main thread nor cancelled yet.
    bool in_flight() const;

private:
    std::shared_ptr<PageFetchJob> job_;
};

// Page fetches off the main thread: each one runs on a worker thread of its own and its result
// is handed to the main thread, where the completion runs in the input phase of the first frame
// after the fetch has finished. Every fetch keeps to the service's limits.
class PageFetchService : public System {
public:
    using Done = std::function<void(const PageFetchResult&)>;
    // Hands a finished fetch to the main thread. Call it once, from any thread, while the
    // service lives.
    using Reply = std::function<void(PageFetchResult)>;
    // Carries out one fetch and replies when it is over. The default runs fetch_page on a
    // worker thread; tests of the code that fetches put their own pages here.
    using Transfer = std::function<void(const PageFetchRequest&, Reply)>;

    explicit PageFetchService(ConnectivityConfig config = {}, PageFetchLimits limits = {});
    // Cancels every fetch still running and waits for its worker to stop.
    ~PageFetchService() override;

    const ConnectivityConfig& connectivity() const { return config_; }
    // The command line's --check-page.
    void set_check_page(std::string url) { config_.check_page = std::move(url); }
    const PageFetchLimits& limits() const { return limits_; }

    // Starts fetching the first `max_characters` characters of `url`. Call on the main thread.
    PageFetch fetch(std::string url, size_t max_characters, Done done);

    void set_transfer(Transfer transfer) { transfer_ = std::move(transfer); }

    // Worker threads still running or not yet joined.
    size_t worker_count() const { return workers_.size(); }

    // Joins the workers that have finished.
    void input_phase() override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    Reply reply_for(std::shared_ptr<PageFetchJob> job);
    void start_worker(PageFetchRequest request, Reply reply,
                      std::shared_ptr<std::atomic<bool>> cancelled);

    ConnectivityConfig config_;
    PageFetchLimits limits_;
    Transfer transfer_;
    std::vector<Worker> workers_;
};

} // namespace toni
