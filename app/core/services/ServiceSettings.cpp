/*
 * Keeps one process-wide ServiceSettings, filled from the build's constants on the first call to
 * current() and replaced in place by setCurrentForTesting. current() returns a reference to that
 * same object, so holders of the reference see a replacement. Values already copied out, such as
 * an address handed to an updater, do not change.
 */
#include "core/services/ServiceSettings.hpp"

#include "core/services/ServiceBuildSettings.hpp"

namespace app {
namespace {

ServiceSettings& settingsInForce() {
    static ServiceSettings settings = ServiceSettings::fromBuild();
    return settings;
}

}  // namespace

ServiceSettings ServiceSettings::fromBuild() {
    ServiceSettings settings;
    settings.analyticsCollectUrl = QString::fromUtf8(buildsettings::kAnalyticsCollectUrl);
    settings.analyticsMeasurementId = QString::fromUtf8(buildsettings::kAnalyticsMeasurementId);
    settings.analyticsApiSecret = QString::fromUtf8(buildsettings::kAnalyticsApiSecret);
    settings.crashlyticsDsn = QString::fromUtf8(buildsettings::kCrashlyticsDsn);
    settings.sentryDsn = QString::fromUtf8(buildsettings::kSentryDsn);
    settings.sendDefaultPii = buildsettings::kCrashReportSendDefaultPii;
    settings.updateFeedUrl = QString::fromUtf8(buildsettings::kUpdateFeedUrl);
    settings.supabaseUrl = QString::fromUtf8(buildsettings::kSupabaseUrl);
    settings.supabaseAnonKey = QString::fromUtf8(buildsettings::kSupabaseAnonKey);
    settings.applicationVersion = QString::fromUtf8(buildsettings::kApplicationVersion);
    // A milliseconds count; ServiceNetwork::send narrows it to int for Qt's transfer time-out.
    settings.transferTimeout = std::chrono::milliseconds(buildsettings::kServiceTimeoutMs);
    return settings;
}

const ServiceSettings& ServiceSettings::current() {
    return settingsInForce();
}

void ServiceSettings::setCurrentForTesting(ServiceSettings settings) {
    settingsInForce() = std::move(settings);
}

}  // namespace app
