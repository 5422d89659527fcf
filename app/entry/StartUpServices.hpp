#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace app {

/// The outside services start-up brings up, in its order. The defaults are the real
/// services; a test swaps single steps (to make one fail) for the life of a scope:
///
///     StartUpServices services = StartUpServices::real();
///     services.initializeBackend = []() -> QCoro::Task<void> { throw std::runtime_error("down"); };
///     StartUpServicesOverride scope(services);
struct StartUpServices {
    std::function<QCoro::Task<void>(bool enabled)> initializeCrashRecords;
    std::function<QCoro::Task<void>(bool enabled)> initializeAnalytics;
    std::function<QCoro::Task<void>()> logAppOpen;
    /// The crash-report client with the build's options; only with the switch on.
    std::function<void()> startCrashReports;
    std::function<QCoro::Task<void>()> initializeBackend;
    std::function<QCoro::Task<void>()> initializeUpdater;

    static StartUpServices real();
    /// The ones start-up uses now.
    static const StartUpServices& current();
};

/// Puts `services` in force for start-up until it goes.
class StartUpServicesOverride {
public:
    explicit StartUpServicesOverride(StartUpServices services);
    ~StartUpServicesOverride();
    StartUpServicesOverride(const StartUpServicesOverride&) = delete;
    StartUpServicesOverride& operator=(const StartUpServicesOverride&) = delete;

private:
    const StartUpServices* m_previous;
    StartUpServices m_services;
};

}  // namespace app
