/*
 * Starts an asynchronous GET through Emscripten's fetch and turns its end into one
 * PageFetchResult. A heap-allocated job with the request and the reply travels through userData to
 * a callback shared by success and failure, which takes the job back, replies and frees it. A URL
 * with neither http prefix is answered inside the call, and no fetch starts.
 */
#include "platform/net/browser_fetch.h"

#include "platform/net/page_text.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace toni {
namespace {

struct BrowserFetch {
    PageFetchRequest request;
    PageFetchService::Reply reply;
};

void on_done(emscripten_fetch_t* fetch) {
    std::unique_ptr<BrowserFetch> job(static_cast<BrowserFetch*>(fetch->userData));
    PageFetchResult result;
    result.status = fetch->status;
    result.bytes_received = static_cast<size_t>(fetch->numBytes);
    // Checked first, so a cancelled fetch reports that even when its whole body has arrived.
    if (job->request.cancelled && job->request.cancelled->load()) {
        result.error = "cancelled";
    } else if (fetch->status == 0) {
        result.error = "the page did not answer (network, timeout or refused by the browser)";
    } else {
        // Any HTTP status counts as an answer: the body of a 404 is decoded too.
        const std::string_view body(fetch->data, static_cast<size_t>(fetch->numBytes));
        const size_t most = max_page_bytes(job->request.max_characters);
        // The last argument is false when the body was cut at the limit; a character split there
        // is then left out, not replaced.
        PageText text = decode_page_text(body.substr(0, std::min(body.size(), most)),
                                         job->request.max_characters, body.size() <= most);
        result.text = std::move(text.utf8);
        result.characters = text.characters;
        result.body_bytes = text.bytes_used;
    }
    // Closing frees the body, so it comes after the decoding.
    emscripten_fetch_close(fetch);
    job->reply(std::move(result));
}

} // namespace

void fetch_in_browser(const PageFetchRequest& request, PageFetchService::Reply reply) {
    const bool web = request.url.rfind("http://", 0) == 0 || request.url.rfind("https://", 0) == 0;
    if (!web) {
        PageFetchResult failed;
        failed.error = "only http and https pages are fetched";
        reply(std::move(failed));
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // At least 1 ms, because a browser request takes a timeout of 0 as no timeout.
    attr.timeoutMSecs =
        static_cast<unsigned long>(std::max(1.0, request.limits.timeout_seconds * 1000.0));
    attr.onsuccess = on_done;
    attr.onerror = on_done;
    attr.userData = new BrowserFetch{request, std::move(reply)};
    emscripten_fetch(&attr, request.url.c_str());
}

} // namespace toni
