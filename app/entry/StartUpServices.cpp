/*
 * Keeps the table of start-up steps: real() wires each step to its service, current() returns the
 * innermost live override or else a real table built once, and overrides nest by remembering the
 * one they replaced.
 */
#include "entry/StartUpServices.hpp"

#include "core/services/AnalyticsService.hpp"
#include "core/services/CrashReportService.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/services/UpdateService.hpp"
#include "features/feedback/services/SupabaseService.hpp"

namespace app {

namespace {
// Points at the member copy held by the innermost live override, which is why an override cannot
// be copied; null means the real services are used.
const StartUpServices* g_current = nullptr;
}

StartUpServices StartUpServices::real() {
    StartUpServices services;
    services.initializeCrashRecords = [](bool enabled) { return CrashlyticsService::initialize(enabled); };
    services.initializeAnalytics = [](bool enabled) { return AnalyticsService::initialize(enabled); };
    services.logAppOpen = [] { return AnalyticsService::logAppOpen(); };
    services.startCrashReports = [] { CrashReportService::start(configureCrashReporting); };
    services.initializeBackend = [] { return SupabaseService::initialize(); };
    services.initializeUpdater = [] { return UpdateService::initialize(); };
    return services;
}

const StartUpServices& StartUpServices::current() {
    static const StartUpServices realServices = real();
    return g_current ? *g_current : realServices;
}

StartUpServicesOverride::StartUpServicesOverride(StartUpServices services)
    : m_previous(g_current), m_services(std::move(services)) {
    g_current = &m_services;
}

StartUpServicesOverride::~StartUpServicesOverride() {
    // Restores the previous override, so nested overrides must end in reverse order of creation.
    g_current = m_previous;
}

}  // namespace app
