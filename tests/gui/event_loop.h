#pragma once
// Running the event loop by hand, for tests and the window benchmark.

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

namespace gui {

// Runs queued events, deferred calls and idle handlers until nothing is left.
inline void drain() {
    for (int i = 0; i < 50; ++i) {
        wxYield();
        bool more = wxTheApp->HasPendingEvents();
        wxTheApp->ProcessPendingEvents();
        more = wxTheApp->ProcessIdle() || more;
        if (!more) break;
    }
}

// Drains until `done` holds or the timeout runs out; returns whether it held.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        drain();
        wxMilliSleep(5);
    }
    return true;
}

}  // namespace gui
