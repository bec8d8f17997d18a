/*
 * Drives the online scene's connection gate through its frames and checks when the no-connection
 * panel appears, when it goes and when pages are fetched. In the `GateTest` cases fetches queue up
 * in `fetches` until the test answers them, and an answer changes the panel only once a later
 * `step()` takes it in, so the order answer, step, expect matters throughout. `GateHtml` calls the
 * page-to-text rule directly, and the last fixture swaps the held fetches for real ones against a
 * local server.
 */
#include "game/frontend/z_internet.h"

#include "tests/frontend/frontend_world.h"
#include "tests/net/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace toni {
namespace {

using testing::FrontendWorld;

// The start of a page that carries the marker within its first 80 characters.
const std::string k_marked = "<!doctype html><html><head><title>Example Domain</title>";
// A page that answers without it, as a network's sign-in page would.
const std::string k_sign_in = "<!doctype html><html><head><title>Please sign in</title>";

class GateTest : public FrontendWorld {
protected:
    // The first fetch of the scene (the start-up check) and the one after it (the first
    // periodic check), each answered and taken in.
    void answer_first_checks(long start_status, bool start_fails, long periodic_status,
                             bool periodic_fails) {
        // The step after an answer is what starts the next check's fetch, so the start-up answer
        // must be taken in before there is a periodic fetch to answer.
        open_online_scene();
        start_fails ? answer_failure() : answer(start_status, k_marked);
        step();
        periodic_fails ? answer_failure() : answer(periodic_status, k_marked);
        step();
    }
    // Runs frames until a fetch is asked for; the game time of that frame.
    double time_of_next_fetch() {
        // The bound turns a gate that never asks into a failed expectation instead of an endless
        // loop. With 0.03 s frames, 20000 of them are 600 s, well past one 160 s wait.
        for (int i = 0; i < 20000 && fetches.empty(); ++i) step();
        EXPECT_FALSE(fetches.empty());
        return world.time_seconds();
    }
    // The frame after the first frame at or past `from` + 160 s, frames of `frame_time`.
    double periodic_time_after(double from) const {
        // With 0.03 s frames, 160 / 0.03 is 5333.33, so the wait ends in frame 5334 and the fetch
        // comes one frame later, 5335 * 0.03 = 160.05 s after `from`. Taking off 1e-9 keeps a
        // quotient that rounding left a hair above a whole number from costing an extra frame.
        const double frames = std::ceil(z_internet::k_recheck_seconds / frame_time - 1e-9);
        return from + (frames + 1) * frame_time;
    }
};

TEST_F(GateTest, ChecksAtStartUpAndOnTheFirstFrameOneFetchAtATime) {
    open_online_scene();
    ASSERT_EQ(fetches.size(), 1u); // the first frame's check waits for the start-up one
    EXPECT_EQ(fetches[0].request.url, k_check_page);
    EXPECT_EQ(fetches[0].request.max_characters, 80u);
    answer(200, k_marked);
    // The answer alone starts nothing: the waiting check gets its fetch in the frame that takes
    // the answer in.
    EXPECT_EQ(fetches.size(), 0u);
    step();
    EXPECT_EQ(fetches.size(), 1u);
    answer(200, k_marked);
    run_frames(100);
    EXPECT_TRUE(fetches.empty());
    EXPECT_FALSE(panel_shown());
}

TEST_F(GateTest, StartUpAndPeriodicChecksOnlyEverShowThePanel) {
    struct Case {
        const char* name;
        long start_status;
        bool start_fails;
        long periodic_status;
        bool periodic_fails;
        bool shown_after_start, shown_after_periodic;
    };
    // Both checks count 200 to 298 as connected, and neither hides a panel that is already up. So
    // 299 then 200 shows it at the first answer and leaves it up, while 298 then 200 never shows
    // it.
    const Case cases[] = {
        {"no network", 0, true, 0, true, true, true},
        {"a failure is not undone by a success", 0, true, 200, false, true, true},
        {"the first periodic check shows it", 200, false, 0, true, false, true},
        {"404", 404, false, 200, false, true, true},
        {"500", 500, false, 200, false, true, true},
        {"299", 299, false, 200, false, true, true},
        {"298", 298, false, 200, false, false, false},
        {"199", 199, false, 200, false, true, true},
    };
    for (const Case& c : cases) {
        open_online_scene(); // afresh for each case
        c.start_fails ? answer_failure() : answer(c.start_status, k_marked);
        step();
        EXPECT_EQ(panel_shown(), c.shown_after_start) << c.name;
        c.periodic_fails ? answer_failure() : answer(c.periodic_status, k_marked);
        step();
        EXPECT_EQ(panel_shown(), c.shown_after_periodic) << c.name;
    }
}

// A status of 200 with no text still becomes 80 NUL characters, which differs from the empty
// string of a failed fetch. The checks therefore accept it, while Retry looks for the marker and
// does not find it.
TEST_F(GateTest, AnEmptyPageIsAConnectionButRetryFindsNoMarkerInIt) {
    open_online_scene();
    answer(200, "");
    step();
    EXPECT_FALSE(panel_shown());
    // Fails the periodic check, only to bring up the panel that Retry is pressed on.
    answer_failure();
    step();
    ASSERT_TRUE(panel_shown());
    press("Retry");
    step();
    answer(200, "");
    step();
    EXPECT_TRUE(panel_shown());
}

TEST_F(GateTest, RetryHidesThePanelOnlyWhenThePageCarriesTheMarker) {
    struct Case {
        const char* name;
        long status;
        bool fails;
        std::string body;
        bool shown;
    };
    // Retry needs both a status from 200 to 298 and the marker within the first 80 characters.
    // With 80 spaces in front, the marker's page starts at index 80, just outside.
    const Case cases[] = {
        {"no connection", 0, true, "", true},
        {"404 with the marker", 404, false, k_marked, true},
        {"299 with the marker", 299, false, k_marked, true},
        {"a sign-in page", 200, false, k_sign_in, true},
        {"the marker past the 80th character", 200, false, std::string(80, ' ') + k_marked, true},
        {"the marker", 200, false, k_marked, false},
        {"298 with the marker", 298, false, k_marked, false},
    };
    // With both first checks used up, the periodic wait is running, so the single fetch found in
    // each case below is the one Retry asked for.
    answer_first_checks(0, true, 0, true);
    SceneObject* panel = world.find("Canvas")->find_child("panelchknet");
    for (const Case& c : cases) {
        // A case that succeeds hides the panel, so it is put back for the next case to start from
        // the same state.
        panel->set_active(true);
        press("Retry");
        step();
        ASSERT_EQ(fetches.size(), 1u) << c.name;
        c.fails ? answer_failure() : answer(c.status, c.body);
        EXPECT_TRUE(panel_shown()) << c.name; // nothing before the answer is taken in
        step();
        EXPECT_EQ(panel_shown(), c.shown) << c.name;
    }
}

TEST_F(GateTest, RetriesDuringAFetchShareTheNextOne) {
    open_online_scene();
    answer_failure(); // start-up: no connection
    step();
    ASSERT_TRUE(panel_shown());
    press("Retry"); // the periodic check's fetch is in flight
    step();
    press("Retry");
    step();
    EXPECT_EQ(fetches.size(), 1u);
    answer(200, k_marked); // answers the periodic check only
    step();
    // The page was good and carried the marker, but it went to a periodic check, which cannot hide
    // the panel. The retries still wait for a fetch of their own.
    EXPECT_TRUE(panel_shown());
    ASSERT_EQ(fetches.size(), 1u); // one fetch for both retries
    answer(200, k_marked);
    step();
    EXPECT_FALSE(panel_shown());
    run_frames(10);
    EXPECT_TRUE(fetches.empty());
}

TEST_F(GateTest, PeriodicChecksComeEvery160SecondsOfGameTime) {
    frame_time = 0.03; // no frame lands on a wait's end
    answer_first_checks(200, false, 200, false);
    const double first_wait = world.time_seconds(); // began as the answer was taken in
    const double first = time_of_next_fetch();
    EXPECT_NEAR(first, periodic_time_after(first_wait), 1e-6);
    answer_failure();
    step();
    EXPECT_TRUE(panel_shown());
    const double second_wait = world.time_seconds();
    const double second = time_of_next_fetch();
    EXPECT_NEAR(second, periodic_time_after(second_wait), 1e-6);
}

TEST_F(GateTest, PauseFreezesThePeriodicWait) {
    frame_time = 0.03;
    answer_first_checks(200, false, 200, false);
    const double wait_began = world.time_seconds();
    run_seconds(50);
    world.set_time_scale(0.0f);
    const double unscaled_at_pause = world.unscaled_time();
    // A wait counted in unscaled time would have ended here, as 50 + 300 s is more than 160 s.
    run_seconds(300);
    EXPECT_TRUE(fetches.empty());
    world.set_time_scale(1.0f);
    const double at = time_of_next_fetch();
    EXPECT_NEAR(at, periodic_time_after(wait_began), 1e-6);
    // About 110 of the 160 s were left at the pause, so at least 300 + 109 s of unscaled time
    // pass, with a second's slack for frame rounding.
    EXPECT_GT(world.unscaled_time() - unscaled_at_pause, 300 + 109);
}

TEST_F(GateTest, LeaveLoadsTheMainMenuAndDropsTheFetchInFlight) {
    open_online_scene();
    answer_failure();
    step();
    ASSERT_EQ(fetches.size(), 1u);
    press("Leave");
    step();
    EXPECT_EQ(world.scene_name(), "MainMenu");
    // The request kept in `fetches` shares the cancel flag, so it can still be read after the
    // scene has changed.
    EXPECT_TRUE(fetches[0].request.cancelled->load());
    answer_failure(); // arrives after the gate has gone
    run_frames(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(GateTest, AnAnswerFromAnotherThreadIsTakenInOnTheMainThread) {
    open_online_scene();
    // Joining first means the answer has certainly arrived, so a panel still hidden on the next
    // line shows that it waits for the frame.
    std::thread([this] { answer_failure(); }).join();
    EXPECT_FALSE(panel_shown());
    step();
    EXPECT_TRUE(panel_shown());
}

TEST(GateHtml, OnlyStatuses200To298GiveThePageAndItIsAlways80Characters) {
    struct Case {
        long status;
        const char* error;
        bool connected;
    };
    // An error text outweighs a good status: 200 with a timeout counts as no connection.
    const Case cases[] = {{199, "", false},
                          {200, "", true},
                          {204, "", true},
                          {298, "", true},
                          {299, "", false},
                          {301, "", false},
                          {404, "", false},
                          {500, "", false},
                          {200, "Timeout was reached", false},
                          {0, "Couldn't connect to server", false}};
    for (const Case& c : cases) {
        PageFetchResult page;
        page.status = c.status;
        page.error = c.error;
        page.text = "abc";
        page.characters = 3;
        const std::string html = z_internet::html_from_page(page);
        if (!c.connected) {
            EXPECT_EQ(html, "") << c.status;
            continue;
        }
        EXPECT_EQ(html, "abc" + std::string(77, '\0')) << c.status;
    }

    PageFetchResult accents;
    accents.status = 200;
    accents.text = "\xC3\xA9\xC3\xA9";
    accents.characters = 2;
    // Padding counts characters, not bytes: two accented letters take four bytes, yet 78 NULs
    // follow, giving 82 bytes in all.
    EXPECT_EQ(z_internet::html_from_page(accents), accents.text + std::string(78, '\0'));
    PageFetchResult empty;
    empty.status = 200;
    EXPECT_EQ(z_internet::html_from_page(empty), std::string(80, '\0'));
}

// ---- against a real page fetch on a loopback server

class GateOnLoopbackTest : public FrontendWorld {
protected:
    GateOnLoopbackTest() {
        // The handler runs on the server's thread while the test changes the page, so the status,
        // body and count are touched only under `page_mutex`.
        server.server().Get("/check", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(page_mutex);
            ++served;
            res.status = page_status;
            res.set_content(page_body, "text/html");
        });
        server.start();
        net.set_transfer(nullptr); // the real thing
        net.set_check_page(server.url("/check"));
    }

    void serve(int status, std::string body) {
        std::lock_guard lock(page_mutex);
        page_status = status;
        page_body = std::move(body);
    }
    int served_so_far() {
        std::lock_guard lock(page_mutex);
        return served;
    }
    // Steps until `count` fetches have been served and their answers taken in.
    bool settle(int count) {
        for (int i = 0; i < 5000; ++i) {
            // The count shows that the server has handled the requests, and an idle worker count
            // that the client side has finished with them.
            if (served_so_far() >= count && net.worker_count() == 0) return true;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::mutex page_mutex;
    // The page starts out failing, so the first checks bring up the panel before a test calls
    // `serve`.
    int page_status = 500;
    std::string page_body = "down";
    int served = 0;
    // Declared last so that it is destroyed first, while the mutex and page fields its handler
    // uses still exist.
    testing::LoopbackServer server;
};

TEST_F(GateOnLoopbackTest, TheGateReadsTheRealPage) {
    open_online_scene();
    // Counts are totals since the server started: two for the start-up and first periodic checks,
    // then one more for each Retry.
    ASSERT_TRUE(settle(2));
    EXPECT_TRUE(panel_shown());

    serve(200, std::string(80, 'x') + k_marked); // the marker past the 80th character
    press("Retry");
    ASSERT_TRUE(settle(3));
    EXPECT_TRUE(panel_shown());

    serve(200, k_marked);
    press("Retry");
    ASSERT_TRUE(settle(4));
    EXPECT_FALSE(panel_shown());
}

} // namespace
} // namespace toni
