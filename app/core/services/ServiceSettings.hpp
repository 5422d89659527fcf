#pragma once

#include <QString>

#include <chrono>

namespace app {

/// Where the outside services live and how long a transfer may stay silent. The build
/// supplies the values; an empty address or key turns its service off.
struct ServiceSettings {
    QString analyticsCollectUrl;
    QString analyticsMeasurementId;
    QString analyticsApiSecret;
    QString crashlyticsDsn;
    QString sentryDsn;
    bool sendDefaultPii = false;
    QString updateFeedUrl;
    QString supabaseUrl;
    QString supabaseAnonKey;
    QString applicationVersion;
    std::chrono::milliseconds transferTimeout{20000};

    /// The values this build was configured with.
    static ServiceSettings fromBuild();

    /// The settings in force: the build's, unless a test replaced them.
    static const ServiceSettings& current();

    /// Replaces the settings in force. Clients made afterwards use them; reset the
    /// services so that they make new ones.
    static void setCurrentForTesting(ServiceSettings settings);
};

}  // namespace app
