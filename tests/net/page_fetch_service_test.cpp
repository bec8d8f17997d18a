/*
 * Fetches pages through a world's service and checks how results cross threads: a worker does the
 * transfer, the result waits for the input phase of a later frame, and the callback runs on the
 * main thread. The fixture pairs the service with a loopback server that has one quick page and
 * one held back, and steps the world until a condition is met. One test swaps the transfer for a
 * function that replies by hand. The last two read the connectivity settings and count the log
 * lines.
 */
#include "platform/net/page_fetch_service.h"

#include "platform/core/behaviour.h"
#include "tests/net/loopback_server.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace toni {
namespace {

using testing::HeldPages;
using testing::LoopbackServer;

// Notes the frame of its last update, to tell the input phase from the update pass.
struct UpdateProbe : Behaviour {
    uint64_t last_update_frame = 0;
    void update() override { last_update_frame = world().frame_count(); }
};

class PageFetchServiceTest : public testing::TestWorld {
protected:
    // Both routes are registered before the server starts, and the short timeout bounds a transfer
    // that goes wrong.
    PageFetchServiceTest()
        : service(
              world.add_system<PageFetchService>(ConnectivityConfig{}, PageFetchLimits{5.0, 5})) {
        server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fine", "text/plain");
        });
        server.server().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            held.wait_in_handler();
            res.set_content("late", "text/plain");
        });
        server.start();
    }
    // Runs before the members are destroyed. Without it the server's shutdown would wait for a
    // handler still held, up to 20 s.
    ~PageFetchServiceTest() override { held.open(); }

    // Steps the world until `done` holds, giving the worker threads time: a loopback reply
    // takes well under a millisecond.
    template <class Done>
    bool step_until(Done done) {
        // Gives up after 5000 rounds of at least 1 ms each, so a lost result fails the test
        // instead of hanging it. The final call to done() counts what the last step brought.
        for (int i = 0; i < 5000 && !done(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    HeldPages held; // before the server, so that it outlives the handlers
    LoopbackServer server;
    PageFetchService& service;
};

TEST_F(PageFetchServiceTest, TheResultReachesTheMainThreadInTheInputPhase) {
    auto& probe = world.create_object("probe").add_component<UpdateProbe>();
    const std::thread::id main_thread = std::this_thread::get_id();
    std::optional<PageFetchResult> got;
    bool before_update = false, on_main_thread = false;
    const PageFetch fetch = service.fetch(server.url("/ok"), 80, [&](const PageFetchResult& r) {
        got = r;
        // In the input phase the probe has not yet updated in the current frame: during frame 5 it
        // still holds 4. After the update pass both numbers would be equal.
        before_update = probe.last_update_frame < world.frame_count();
        on_main_thread = std::this_thread::get_id() == main_thread;
    });
    // Certain even if the reply is already in, because results are handed over only while the
    // world steps.
    EXPECT_TRUE(fetch.in_flight());
    ASSERT_TRUE(step_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->text, "fine");
    EXPECT_TRUE(before_update);
    EXPECT_TRUE(on_main_thread);
    EXPECT_FALSE(fetch.in_flight());
    // The worker may outlast its result by a moment, so its end is polled for rather than expected
    // at once.
    EXPECT_TRUE(step_until([&] { return service.worker_count() == 0; }));
}

TEST_F(PageFetchServiceTest, ACancelledFetchNeverAnswers) {
    bool answered = false;
    PageFetch fetch =
        service.fetch(server.url("/held"), 80, [&](const PageFetchResult&) { answered = true; });
    // Makes sure the request has reached the handler, so the cancel hits a transfer under way and
    // not one still to begin.
    held.wait_for_arrivals(1);
    fetch.cancel();
    EXPECT_FALSE(fetch.in_flight());
    // The page is still held at this point, so the worker can only have ended through the cancel.
    EXPECT_TRUE(step_until([&] { return service.worker_count() == 0; }));
    // A few more frames give a wrongly queued result the chance to show up.
    run_frames(3);
    EXPECT_FALSE(answered);
}

TEST_F(PageFetchServiceTest, AWorldGoesAtOnceWithAFetchWaiting) {
    const auto begun = std::chrono::steady_clock::now();
    {
        // The inner block puts the world's destructor inside the measured time. The 30 s timeout
        // is longer than the bound below, so it cannot be what ends the transfer.
        World other;
        auto& net =
            other.add_system<PageFetchService>(ConnectivityConfig{}, PageFetchLimits{30.0, 5});
        net.fetch(server.url("/held"), 80, [](const PageFetchResult&) {});
        held.wait_for_arrivals(1);
    }
    // The held page would keep it 20 s; the cancel flag ends the transfer within milliseconds.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
}

TEST_F(PageFetchServiceTest, AReplacedTransferMayReplyFromAnyThread) {
    std::optional<PageFetchRequest> seen;
    PageFetchService::Reply reply;
    // The replacement is called within fetch() itself, which is why the request can be checked
    // below without a step.
    service.set_transfer([&](const PageFetchRequest& request, PageFetchService::Reply r) {
        seen = request;
        reply = std::move(r);
    });
    std::optional<PageFetchResult> got;
    // The returned handle is dropped, and the callback is still expected to run.
    service.fetch("http://pages.test/check", 80, [&](const PageFetchResult& r) { got = r; });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->url, "http://pages.test/check");
    EXPECT_EQ(seen->max_characters, 80u);
    EXPECT_EQ(seen->limits.timeout_seconds, 5.0);

    PageFetchResult result;
    result.status = 204;
    // Joining makes the reply complete before the next check, so an empty result there means it is
    // queued, not late.
    std::thread([&] { reply(result); }).join();
    EXPECT_FALSE(got.has_value()); // not before the next frame's input phase
    step();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, 204);
}

// ---- configuration

TEST(ConnectivityConfig, TheShippedPageIsHttpWithAMarker) {
    clear_log_sinks();
    // Counts every log line whatever its level, so even a debug message fails the test.
    int errors = 0;
    add_log_sink([&](const LogLine&) { ++errors; });
    const ConnectivityConfig c =
        load_connectivity_config(std::string(TONI_ASSETS_DIR) + "/config.json");
    // The sink refers to a local variable, so it is removed before that variable goes out of
    // scope.
    clear_log_sinks();
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(c.check_page.starts_with("http://") || c.check_page.starts_with("https://"))
        << c.check_page;
    EXPECT_FALSE(c.page_marker.empty());
    EXPECT_LE(c.page_marker.size(), 80u);
}

TEST(ConnectivityConfig, ADamagedFileGivesErrorLinesAndEmptyValues) {
    const std::string path = ::testing::TempDir() + "connectivity_config_test.json";
    const char* files[] = {
        "",                                                           // no file
        "{ not json",                                                 // damaged
        R"({"ads": {}})",                                             // no section
        R"({"connectivity": {"check_page": 7, "page_marker": "x"}})", // wrong kind
    };
    for (const char* text : files) {
        // Removes the file of the previous round, so the first case, whose empty text writes
        // nothing, really finds no file.
        std::remove(path.c_str());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before it is loaded.
        if (*text) std::ofstream(path) << text;
        clear_log_sinks();
        std::vector<std::string> lines;
        add_log_sink([&](const LogLine& l) { lines.push_back(l.text); });
        const ConnectivityConfig c = load_connectivity_config(path);
        clear_log_sinks();
        // One line for each kind of damage: neither silence nor a line per missing value.
        EXPECT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(c.check_page, "") << text;
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace toni
