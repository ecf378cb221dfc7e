#pragma once
#include <string>

namespace tessaly {

// What the server answered to the last fetch, beyond the body.
struct FetchResponse {
    // The HTTP status of the last response (after redirects); 0 when no
    // response came (no connection, aborted, not an HTTP address).
    int httpStatus = 0;
    // The Retry-After header of that response as sent; empty when none.
    std::string retryAfter;
};

// Fetches a details page into memory. The real one is HttpFetcher; the site
// adapters' tests give a fake.
class IWebFetcher {
public:
    virtual ~IWebFetcher() = default;
    // True with the body (UTF-8) on success; false, body untouched, on any
    // failure (the fetcher reports it in the status bar itself).
    virtual bool GetWebResource(const std::string& url, std::string& body) = 0;
    // The answer to the last GetWebResource, whether it succeeded or not:
    // how a refusal (403, 429, 503) is told from a failure of the network.
    virtual FetchResponse LastResponse() const { return {}; }
};

} // namespace tessaly
