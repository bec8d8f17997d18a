#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace toni {

// The bounds every page fetch keeps to.
struct PageFetchLimits {
    double timeout_seconds = 10.0; // the whole fetch: connecting, every redirect and the body
    long max_redirects = 5;        // redirects followed; one more is a failure
};

// How a page fetch ended.
struct PageFetchResult {
    long status = 0;           // HTTP status of the final answer; 0 when none came
    std::string text;          // the start of its body as UTF-8 (see decode_page_text)
    size_t characters = 0;     // characters in `text`
    size_t body_bytes = 0;     // body bytes `text` was decoded from
    size_t bytes_received = 0; // body bytes the transfer took in before it stopped
    std::string error;         // empty when the page answered and its start was read

    bool ok() const { return error.empty(); }
};

// Fetches `url` with a plain GET (no extra headers) over http or https only, following at most
// `limits.max_redirects` redirects (to http or https only), with TLS certificates and host
// names verified. Reads at most `max_characters` characters of the final answer's body and
// stops the transfer as soon as it has them. Blocks the calling thread for at most
// `limits.timeout_seconds`, and stops within a few milliseconds once `cancelled` is set.
// Never throws and logs nothing (a page address may carry credentials).
PageFetchResult fetch_page(const std::string& url, size_t max_characters,
                           const PageFetchLimits& limits, const std::atomic<bool>& cancelled);

} // namespace toni
