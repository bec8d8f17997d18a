#include "platform/net/page_fetch.h"

#include "platform/net/page_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace toni {
namespace {

// How often a transfer waiting on the network looks at its cancel flag, in milliseconds.
constexpr int k_cancel_check_ms = 20;
// curl's smallest receive buffer: the socket is read in pieces no larger than this, so a
// stopped transfer has taken in little more than it needed.
constexpr long k_receive_buffer_bytes = 1024;

struct Body {
    size_t max_characters = 0;
    std::string bytes; // at most max_page_bytes(max_characters)
    size_t received = 0;
    bool enough = false; // the transfer was stopped because the text was complete
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& body = *static_cast<Body*>(user);
    const size_t n = size * count;
    body.received += n;
    const size_t room = max_page_bytes(body.max_characters) - body.bytes.size();
    body.bytes.append(data, std::min(n, room));
    if (decode_page_text(body.bytes, body.max_characters, false).characters >=
        body.max_characters) {
        body.enough = true;
        return 0; // curl stops here: the rest of the page is never read
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs one transfer on its own multi handle, so that waiting on the network can be cut short
// by the cancel flag.
CURLcode perform(CURL* easy, const std::atomic<bool>& cancelled, std::string& error) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        error = "cannot start a transfer";
        return CURLE_FAILED_INIT;
    }
    curl_multi_add_handle(multi.get(), easy);
    CURLcode code = CURLE_OK;
    for (;;) {
        if (cancelled) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        const CURLMcode m = curl_multi_perform(multi.get(), &running);
        if (m != CURLM_OK) {
            error = curl_multi_strerror(m);
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
                if (msg->msg == CURLMSG_DONE) code = msg->data.result;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, k_cancel_check_ms, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

} // namespace

PageFetchResult fetch_page(const std::string& url, size_t max_characters,
                           const PageFetchLimits& limits, const std::atomic<bool>& cancelled) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    PageFetchResult result;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.error = "cannot start a transfer";
        return result;
    }
    Body body;
    body.max_characters = max_characters;
    body.bytes.reserve(max_page_bytes(max_characters));
    char detail[CURL_ERROR_SIZE] = "";

    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.max_redirects);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max(1.0, limits.timeout_seconds * 1000.0)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, k_receive_buffer_bytes);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancelled));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);

    std::string error;
    const CURLcode code = perform(c, cancelled, error);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.bytes_received = body.received;

    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && body.enough)) {
        PageText text = decode_page_text(body.bytes, max_characters, code == CURLE_OK);
        result.text = std::move(text.utf8);
        result.characters = text.characters;
        result.body_bytes = text.bytes_used;
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "cancelled";
    } else if (!error.empty()) {
        result.error = error;
    } else {
        result.error = curl_easy_strerror(code);
        if (*detail) result.error += std::string(": ") + detail;
    }
    return result;
}

} // namespace toni
