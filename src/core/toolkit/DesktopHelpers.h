#pragma once
// What the program asks of the desktop: the documents folder, the default
// browser, and a wait that keeps the window responsive.

#include <QString>

#include <string>

namespace tessaly {

// The user's documents folder (QStandardPaths::DocumentsLocation); throws
// std::runtime_error ("Could not find MyDocuments folder location.") when
// there is none.
std::string GetMyDocumentsFolder();

namespace detail {
// GetMyDocumentsFolder's check of the location it was given, on its own so
// that the failure can be tested.
std::string DocumentsFolderOrThrow(const QString& location);
} // namespace detail

// True for an http or https address with a host (scheme in any letter case,
// blanks around the address ignored). Only such addresses are handed to a
// browser: anything else (javascript:, file:, a text starting with '-' that
// the browser would take for an option) could make it do more than show a
// page.
bool IsWebAddress(const std::string& url);

// Starts the desktop's default browser ($BROWSER, else xdg-open) detached,
// with the URL (trimmed) as its one argument. False, with nothing started,
// when the URL is not a web address (IsWebAddress) or no browser command
// exists.
bool OpenUrlInBrowser(const std::string& url);

// Waits ms milliseconds while processing the application's events
// (no busy spinning). ms <= 0 processes pending events once and returns.
void WaitMs(int ms);

// A WaitMs that another handler can cut short: the harvest's pause between
// two ads, which Stop must end at once rather than after the delay.
class StoppableWait {
public:
    StoppableWait() = default;
    StoppableWait(const StoppableWait&) = delete;
    StoppableWait& operator=(const StoppableWait&) = delete;

    // Waits ms milliseconds processing events, like WaitMs. True when the
    // time ran out; false when Interrupt() was called during the wait (also
    // from an event processed before it began to sleep).
    bool Wait(int ms);
    // Ends every wait in progress, nested ones included; a later Wait is
    // not affected.
    void Interrupt();
    bool Waiting() const { return depth_ > 0; }

private:
    unsigned long long interrupts_ = 0;
    int depth_ = 0;
};

} // namespace tessaly
