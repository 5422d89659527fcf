#pragma once

#include "core/services/CrashReporter.hpp"

#include <functional>
#include <memory>

namespace app {

/// How the crash-report client starts.
struct CrashReportOptions {
    /// The project address; empty: nothing is sent.
    QString dsn;
    /// User name, host name and the sender's IP address go with every event when set.
    bool sendDefaultPii = false;
    QString release;
};

/// Fills the options this build reports with: its address and its personal-information
/// setting (off unless the build turns it on).
void configureCrashReporting(CrashReportOptions& options);

/// The crash-report client of the compression run: messages and exceptions with tags and
/// contexts. Until `start`, and with no valid address, every call does nothing.
class CrashReportService {
public:
    CrashReportService() = delete;

    /// Starts the client with the options `configure` fills. An address that is not a
    /// project address is reported on the console and leaves the client off.
    static void start(const std::function<void(CrashReportOptions&)>& configure = configureCrashReporting);
    static bool isStarted();

    static QCoro::Task<void> captureMessage(QString message, CrashTags tags = {}, CrashContexts contexts = {});
    static QCoro::Task<void> captureException(CapturedError error, CrashTags tags = {}, CrashContexts contexts = {});
    static QCoro::Task<void> captureException(const std::exception_ptr& error, CrashTags tags = {},
                                              CrashContexts contexts = {});

    /// Stops the client; a non-null `reporter` then acts as a started client.
    static void resetForTesting(std::shared_ptr<CrashReporter> reporter = nullptr);
};

}  // namespace app
