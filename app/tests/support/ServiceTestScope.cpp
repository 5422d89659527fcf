/*
 * Isolates service tests. The scope swaps in settings and a counting network manager, and resets
 * every service on entry and again on exit, so no service state carries from one test to the next.
 */
#include "support/ServiceTestScope.hpp"

#include "core/services/AnalyticsService.hpp"
#include "core/services/CrashReportService.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/services/ServiceNetwork.hpp"
#include "core/services/UpdateService.hpp"
#include "features/feedback/services/SupabaseService.hpp"

namespace app::testing {
namespace {

void resetServices() {
    AnalyticsService::resetForTesting();
    CrashlyticsService::resetForTesting();
    CrashReportService::resetForTesting();
    UpdateService::resetForTesting();
    SupabaseService::resetForTesting();
}

}  // namespace

ServiceSettings servicesOff() {
    ServiceSettings settings;
    settings.applicationVersion = QStringLiteral("1.4.0");
    settings.transferTimeout = std::chrono::milliseconds(1000);
    return settings;
}

// The previous settings are captured before the new ones take effect; the destructor undoes these
// steps in reverse order.
ServiceTestScope::ServiceTestScope(ServiceSettings settings) : m_previous(ServiceSettings::current()) {
    ServiceSettings::setCurrentForTesting(std::move(settings));
    ServiceNetwork::setManagerForTesting(&m_network);
    // Resetting after the settings and manager are in place makes the services start fresh under
    // them.
    resetServices();
}

ServiceTestScope::~ServiceTestScope() {
    resetServices();
    ServiceNetwork::setManagerForTesting(nullptr);
    ServiceSettings::setCurrentForTesting(m_previous);
}

}  // namespace app::testing
