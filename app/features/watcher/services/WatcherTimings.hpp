#pragma once

#include <chrono>

namespace app {

/// The folder watcher's waits. Tests shorten them; the application keeps these.
struct WatcherTimings {
    /// From the loaded state to the start of the watches.
    std::chrono::milliseconds startDelay{1000};
    /// From the report of an added file to its existence test.
    std::chrono::milliseconds settleDelay{500};
    /// From making a file's item to its compression (and again while its size changes).
    std::chrono::milliseconds compressDelay{500};
    /// Between the images of a scan.
    std::chrono::milliseconds scanPause{50};

    /// The waits in use.
    static WatcherTimings& current() {
        static WatcherTimings timings;
        return timings;
    }
};

}  // namespace app
