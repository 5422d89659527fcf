#pragma once

#ifndef Q_MOC_RUN
#include "core/services/AnalyticsService.hpp"
#include "core/services/CrashReportService.hpp"
#include "support/Await.hpp"
#include "support/RecordingAnalyticsClient.hpp"
#include "support/RecordingCrashReporter.hpp"
#include "support/ServiceTestScope.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <memory>

namespace app::testing {

/// Crash reports and analytics events recorded instead of sent, with both services on,
/// for as long as it lives.
class RecordingServices {
public:
    RecordingServices()
        : crash(std::make_shared<RecordingCrashReporter>()), analytics(std::make_shared<RecordingAnalyticsClient>()) {
        CrashReportService::resetForTesting(crash);
        AnalyticsService::resetForTesting(analytics);
        await(AnalyticsService::initialize(true));
    }

    /// The names of the events logged so far.
    QStringList eventNames() const {
        QStringList names;
        for (const auto& event : analytics->events) {
            names.append(event.name);
        }
        return names;
    }

    ServiceTestScope scope;
    std::shared_ptr<RecordingCrashReporter> crash;
    std::shared_ptr<RecordingAnalyticsClient> analytics;
};

}  // namespace app::testing
#endif
