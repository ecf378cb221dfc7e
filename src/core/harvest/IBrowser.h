#pragma once
// The embedded browser as the harvest engine sees it. The window's and the
// command line's browser view implement it; the tests fake it.

#include <string>

namespace tessaly {

struct AppSettings;
class SharedCookieJar;

class IBrowser {
public:
    virtual ~IBrowser() = default;
    // The current document's body markup in the classic serialisation;
    // empty when there is none.
    virtual std::string ReadPageHtml() = 0;
    // The current document's whole markup as the browser serialises it
    // (the live document, scripts' changes included); empty when there is
    // none. Fakes that hand out pages as they are may keep the default.
    virtual std::string ReadDocument() { return ReadPageHtml(); }
    virtual void Navigate(const std::string& url) = 0;
    virtual void StopLoading() = 0;
    // Shows about:blank and waits (pumping events) until it is complete.
    virtual void BlankAndWait() = 0;

    // The address of the page shown (or being loaded).
    virtual std::string CurrentAddress() const { return {}; }

    // Why the last page the browser was sent to could not be loaded (an
    // HTTP error status, a name that does not resolve, a refused
    // connection); empty while it loads or when it loaded. `loadNumber`
    // tells one failed load from the next failure of the same address.
    struct LoadFailure {
        std::string reason;
        int loadNumber = 0;
    };
    virtual LoadFailure LastLoadFailure() const { return {}; }

    // One set of cookies for the browser and the fetcher: a check passed or
    // a login made in the browser lets the fetcher's requests through, and
    // back. Called once, before the first page of a run.
    virtual void ShareCookies(SharedCookieJar& /*jar*/) {}
    // Sends the browser's requests through the fetcher's proxy (or straight
    // out when the settings have none), so that a page the user is shown
    // comes from where the fetcher's requests come from.
    virtual void UseProxy(const AppSettings& /*settings*/) {}
};

} // namespace tessaly
