#pragma once

#include "core/services/CrashReporter.hpp"

#include <memory>

namespace app {

/// Crash records: the errors the application's hooks catch, recorded as fatal. They
/// leave the machine only while collection is on, and collection stays off until
/// `initialize(true)`.
class CrashlyticsService {
public:
    CrashlyticsService() = delete;

    /// Switches collection on or off. Errors reach the caller.
    static QCoro::Task<void> initialize(bool enabled);
    static bool isCollectionEnabled();

    /// Records `error` (fatal unless said otherwise); dropped while collection is off.
    static QCoro::Task<void> recordError(CapturedError error, bool fatal = true);
    static QCoro::Task<void> recordError(const std::exception_ptr& error, QString stackTrace = {}, bool fatal = true);
    /// For the handler of uncaught errors, from any thread: records `error` as fatal and
    /// handled, later, on the event loop's thread.
    static void recordUncaughtError(std::exception_ptr error, QString stackTrace = {});
    /// A toolkit error: printed on the console, then recorded as fatal.
    static QCoro::Task<void> recordUiError(QString details, QString stackTrace = {});

    /// Collection off again; records go to `reporter`, or, when null, to a real client
    /// made from the settings in force.
    static void resetForTesting(std::shared_ptr<CrashReporter> reporter = nullptr);
};

}  // namespace app
