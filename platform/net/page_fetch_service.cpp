/*
 * Starts page fetches and brings their results back to the main thread. Each fetch gets a shared
 * job, and its reply goes to the set transfer, the browser or a new worker thread. The reply posts
 * the result to the main thread, where the completion runs unless it was cancelled. One flag per
 * job tells the transfer to stop; another per worker tells the input phase which threads have
 * ended. The connectivity settings are read from JSON here too.
 */
#include "platform/net/page_fetch_service.h"

#ifdef __EMSCRIPTEN__
#include "platform/net/browser_fetch.h"
#endif

#include "platform/core/log.h"
#include "platform/core/world.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace toni {

// Shared by the caller's handle, the transfer's reply and the hand-over to the main thread.
struct PageFetchJob {
    // Allocated apart from the job, so the request and the worker list can hold the flag without
    // holding the completion.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> replied{false};
    PageFetchService::Done done; // main thread only; empty once it has run or was cancelled
};

// Dropping the completion also frees what it captured, and in_flight() turns false at once
// although the transfer may still be running. A default-made handle has no job and ignores the
// call.
void PageFetch::cancel() {
    if (!job_) return;
    job_->cancelled->store(true);
    job_->done = nullptr;
}

bool PageFetch::in_flight() const {
    return job_ && job_->done;
}

ConnectivityConfig load_connectivity_config(const std::string& path) {
    ConnectivityConfig config;
    std::ifstream in(path);
    // With exceptions off, bad JSON gives a discarded value and an unopened file gives null; both
    // end in the branch below.
    const nlohmann::json doc =
        in.is_open() ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (doc.is_discarded() || !doc.is_object()) {
        log_error("configuration: " + path + " cannot be read as a JSON object");
        return config;
    }
    const auto section = doc.find("connectivity");
    if (section == doc.end() || !section->is_object()) {
        log_error("configuration: " + path + " has no \"connectivity\" section");
        return config;
    }
    // Each key stands alone: a bad value is logged and stays empty while the other is still read.
    for (auto [key, value] : {std::pair{"check_page", &config.check_page},
                              std::pair{"page_marker", &config.page_marker}}) {
        const auto v = section->find(key);
        if (v != section->end() && v->is_string())
            *value = v->get<std::string>();
        else
            log_error("configuration: " + path + ": connectivity." + key + " must be a string");
    }
    return config;
}

PageFetchService::PageFetchService(ConnectivityConfig config, PageFetchLimits limits)
    : config_(std::move(config)), limits_(limits) {}

PageFetchService::~PageFetchService() {
    // All flags are set before the first join, so the workers stop side by side and not one after
    // another.
    for (Worker& w : workers_) w.cancelled->store(true);
    for (Worker& w : workers_) w.thread.join();
}

PageFetch PageFetchService::fetch(std::string url, size_t max_characters, Done done) {
    auto job = std::make_shared<PageFetchJob>();
    job->done = std::move(done);
    PageFetchRequest request{std::move(url), max_characters, limits_, job->cancelled};
    Reply reply = reply_for(job);
    if (transfer_)
        transfer_(request, std::move(reply));
    else
#ifdef __EMSCRIPTEN__
        fetch_in_browser(request, std::move(reply));
#else
        start_worker(std::move(request), std::move(reply), job->cancelled);
#endif
    return PageFetch(job);
}

PageFetchService::Reply PageFetchService::reply_for(std::shared_ptr<PageFetchJob> job) {
    World* world = &this->world();
    return [world, job](PageFetchResult result) {
        // The first reply wins, whichever thread it comes from; later ones are dropped.
        if (job->replied.exchange(true)) return;
        world->post_to_main_thread([job, result = std::move(result)] {
            if (!job->done) return; // cancelled meanwhile
            // Moved out and cleared before the call: inside the completion in_flight() is already
            // false, and cancelling its own handle cannot destroy the function that is running.
            Done done = std::move(job->done);
            job->done = nullptr;
            done(result);
        });
    };
}

#ifndef __EMSCRIPTEN__
void PageFetchService::start_worker(PageFetchRequest request, Reply reply,
                                    std::shared_ptr<std::atomic<bool>> cancelled) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Without the room, push_back could throw after the thread has started, and destroying a
    // joinable std::thread ends the program.
    workers_.reserve(workers_.size() + 1); // a started thread must never go untracked
    try {
        std::thread thread([request = std::move(request), reply, finished] {
            reply(fetch_page(request.url, request.max_characters, request.limits,
                             *request.cancelled));
            // Set after the reply, so a join that follows it waits for no network work.
            finished->store(true);
        });
        workers_.push_back({std::move(thread), std::move(cancelled), std::move(finished)});
    } catch (const std::system_error& e) {
        // The thread's lambda took a copy of the reply, so this one is still usable when no thread
        // could be started.
        PageFetchResult failed;
        failed.error = std::string("cannot start a fetch thread: ") + e.what();
        reply(std::move(failed));
    }
}

#endif

// Erasing moves the next worker into place i, so the index advances only past workers that stay.
void PageFetchService::input_phase() {
    for (size_t i = 0; i < workers_.size();) {
        if (workers_[i].finished->load()) {
            workers_[i].thread.join();
            workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

} // namespace toni
