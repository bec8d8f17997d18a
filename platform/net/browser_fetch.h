#pragma once

#include "platform/net/page_fetch_service.h"

namespace toni {

// The browser build's transfer: the page fetched by the browser (its fetch, asynchronous on the
// main thread), within `request.limits.timeout_seconds`; the reply comes from a later turn of
// the browser's event loop. A failed or timed-out fetch replies with an error. The browser
// follows redirects itself, at most the twenty every browser allows.
void fetch_in_browser(const PageFetchRequest& request, PageFetchService::Reply reply);

} // namespace toni
