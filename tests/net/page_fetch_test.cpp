/*
 * Fetches pages from a loopback server and checks what comes back: final status, start of the
 * text, byte counts, or an error. The server and the held pages are created once and shared by the
 * suite, with a route for each behaviour: chosen status codes, redirect chains, foreign schemes, a
 * stalled reply, an endless-looking body, encodings and a broken transfer. Tests call the blocking
 * fetch directly; only the cancelling test runs it on a second thread. Nothing opens the held
 * pages before the suite ends, so the slow route stays slow throughout.
 */
#include "platform/net/page_fetch.h"

#include "tests/net/loopback_server.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace toni {
namespace {

using namespace std::string_literals;
using testing::HeldPages;
using testing::LoopbackServer;

class PageFetchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new LoopbackServer;
        held = new HeldPages;
        auto& s = server->server();
        // The path picks the status, so /status/298 answers 298 with the text "status 298".
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        // The number counts the redirects still to come: /hops/2 leads to /hops/1, then /hops/0,
        // which answers "arrived".
        s.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hops/" + std::to_string(left - 1));
        });
        // Points at this very server, so the host can be reached and only the scheme is a reason
        // to refuse.
        s.Get("/to_ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(server->port()) + "/file");
        });
        s.Get("/to_file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            held->wait_in_handler();
            res.set_content("late", "text/plain");
        });
        // 100 MB, made as it is sent: the fetch must stop long before the end.
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // Static because the provider runs after this handler has returned; it also lets the
            // inner lambda use the chunk without a capture.
            static const std::string chunk(64 * 1024, 'x');
            res.set_content_provider(size_t{100} * 1000 * 1000, "text/plain",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Never more than was asked for, so the last piece ends
                                         // exactly at the promised size.
                                         const size_t n = std::min(length, chunk.size());
                                         (void)offset;
                                         // The write reports failure once the client has hung up,
                                         // which ends the sending early.
                                         return sink.write(chunk.data(), n);
                                     });
        });
        s.Get("/bom", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\xEF\xBB\xBFhello", "text/html");
        });
        s.Get("/utf16", [](const httplib::Request&, httplib::Response& res) {
            // The s suffix keeps the zero bytes; as a plain C string the body would end after the
            // "h".
            res.set_content("\xFF\xFEh\0i\0"s, "text/html");
        });
        s.Get("/accents", [](const httplib::Request&, httplib::Response& res) {
            std::string body;
            for (int i = 0; i < 100; ++i) body += "\xC3\xA9"; // é
            res.set_content(body, "text/html");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            // Promises 100 bytes, sends 10 and hangs up.
            res.set_content_provider(100, "text/plain",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The second call comes with offset 10, and returning
                                         // false breaks off the reply 90 bytes short.
                                         if (offset > 0) return false;
                                         sink.write("0123456789", 10);
                                         return true;
                                     });
        });
        server->start();
    }
    static void TearDownTestSuite() {
        // The order matters: opening frees handlers still waiting, deleting the server joins its
        // threads, and only then may the pages those handlers use go.
        held->open();
        delete server;
        delete held;
    }

    static PageFetchResult fetch(const std::string& path, PageFetchLimits limits = {},
                                 size_t characters = 80) {
        // Never set, since these fetches run to their own end; cancelling has its own test.
        const std::atomic<bool> cancelled{false};
        return fetch_page(server->url(path), characters, limits, cancelled);
    }

    // Static, as the suite's setup runs before any fixture object exists, and the route handlers
    // reach them without a capture.
    static LoopbackServer* server;
    static HeldPages* held;
};
LoopbackServer* PageFetchTest::server = nullptr;
HeldPages* PageFetchTest::held = nullptr;

TEST_F(PageFetchTest, GivesTheFinalStatusAndTheStartOfTheBody) {
    struct Case {
        const char* path;
        long status;
        const char* text;
    };
    const Case cases[] = {
        {"/status/200", 200, "status 200"}, {"/status/298", 298, "status 298"},
        {"/status/299", 299, "status 299"}, {"/status/404", 404, "status 404"},
        {"/status/500", 500, "status 500"}, {"/empty", 200, ""},
        {"/hops/1", 200, "arrived"},        {"/no/such/page", 404, ""},
    };
    for (const Case& c : cases) {
        const PageFetchResult r = fetch(c.path);
        // A reply counts as ok whatever its status, 404 and 500 included; only a transfer that
        // fails gives an error.
        EXPECT_TRUE(r.ok()) << c.path << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.path;
        // For an unknown route the server chooses the body, so only the status is compared.
        if (std::string(c.path) != "/no/such/page") {
            EXPECT_EQ(r.text, c.text) << c.path;
        }
    }
}

TEST_F(PageFetchTest, FollowsFiveRedirectsAndRefusesASixth) {
    const PageFetchResult five = fetch("/hops/5");
    EXPECT_TRUE(five.ok()) << five.error;
    EXPECT_EQ(five.text, "arrived");
    // One redirect more than the default limits allow. The fetch fails as a whole and gives no
    // text from the pages on the way.
    const PageFetchResult six = fetch("/hops/6");
    EXPECT_FALSE(six.ok());
    EXPECT_EQ(six.text, "");
}

TEST_F(PageFetchTest, RefusesEverySchemeButHttpAndHttps) {
    for (const char* path : {"/to_ftp", "/to_file"}) {
        const PageFetchResult r = fetch(path);
        EXPECT_TRUE(r.error.starts_with("Unsupported protocol")) << path << ": " << r.error;
        EXPECT_EQ(r.text, "") << path;
    }
    const std::atomic<bool> cancelled{false};
    // The same refusal has to hold for the address given at the start, not only for one reached
    // through a redirect.
    const PageFetchResult local = fetch_page("file:///etc/hostname", 80, {}, cancelled);
    EXPECT_TRUE(local.error.starts_with("Unsupported protocol")) << local.error;
    EXPECT_EQ(local.text, "");
}

TEST_F(PageFetchTest, APageThatNeverAnswersTimesOut) {
    // The page is held for up to 20 s, so 0.2 s run out long before any answer.
    const PageFetchResult r = fetch("/slow", PageFetchLimits{0.2, 5});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.starts_with("Timeout was reached")) << r.error;
}

TEST_F(PageFetchTest, CancellingStopsAFetchThatWaits) {
    std::atomic<bool> cancelled{false};
    // The pages are shared by the suite and the timeout test may already have added an arrival, so
    // the wait below is relative to this count.
    const int before = held->arrivals();
    // Declared after the flag on purpose: the future's destructor waits for the task, so the flag
    // outlives the thread that reads it.
    auto result = std::async(std::launch::async, [&] {
        return fetch_page(server->url("/slow"), 80, PageFetchLimits{30.0, 5}, cancelled);
    });
    held->wait_for_arrivals(before + 1);
    cancelled = true;
    // Neither the 30 s timeout nor the 20 s hold can end the fetch this soon, which leaves the
    // flag as the cause.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get().error, "cancelled");
}

TEST_F(PageFetchTest, AHugePageStopsAfterEightyCharacters) {
    const PageFetchResult r = fetch("/big");
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text, std::string(80, 'x'));
    EXPECT_EQ(r.characters, 80u);
    // Counts the bytes that went into the text, here one per character. More may have arrived
    // before the transfer stopped, so the received count has only an upper bound.
    EXPECT_EQ(r.body_bytes, 80u);
    EXPECT_LE(r.bytes_received, 4096u); // of 100 MB
}

TEST_F(PageFetchTest, DecodesTheBodyAsText) {
    const PageFetchResult bom = fetch("/bom");
    EXPECT_EQ(bom.text, "hello");
    // Three bytes of byte order mark and five letters: the mark counts as body but is left out of
    // the text.
    EXPECT_EQ(bom.body_bytes, 8u);
    // The two-byte units come back as plain one-byte letters.
    EXPECT_EQ(fetch("/utf16").text, "hi");

    // The page has 100 accented letters. The limit counts characters, not bytes, so 80 of them are
    // kept and none is cut in half.
    const PageFetchResult accents = fetch("/accents");
    EXPECT_EQ(accents.characters, 80u);
    EXPECT_EQ(accents.body_bytes, 160u); // two bytes each
    EXPECT_EQ(accents.text.size(), 160u);
}

TEST_F(PageFetchTest, ABrokenBodyOrNoServerIsAFailure) {
    const PageFetchResult broken = fetch("/broken");
    EXPECT_FALSE(broken.ok());
    // The ten bytes that did arrive are dropped, so a caller cannot take a fragment for a page.
    EXPECT_EQ(broken.text, "");

    // Starting and stopping a server yields a port that was just given up, so the connection
    // should find nobody listening.
    LoopbackServer gone;
    gone.start();
    const std::string url = gone.url("/status/200");
    gone.stop();
    const std::atomic<bool> cancelled{false};
    const PageFetchResult refused = fetch_page(url, 80, {}, cancelled);
    EXPECT_FALSE(refused.ok());
    // Zero stands for no reply at all, unlike the error statuses above, which came from a server.
    EXPECT_EQ(refused.status, 0);
}

} // namespace
} // namespace toni
