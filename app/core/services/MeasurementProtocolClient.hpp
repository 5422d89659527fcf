#pragma once

#include "core/services/AnalyticsClient.hpp"
#include "core/services/ServiceSettings.hpp"

#include <QUrl>

#include <stdexcept>

namespace app {

class AnalyticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Sends each event as its own POST to the analytics service's HTTP collection interface:
/// {"client_id": …, "events": [{"name": …, "params": {…}}]}, with the measurement id and
/// the API secret as query parameters. Without an endpoint, id or secret it sends nothing.
class MeasurementProtocolClient final : public AnalyticsClient {
public:
    explicit MeasurementProtocolClient(const ServiceSettings& settings);

    bool isConfigured() const { return m_endpoint.isValid(); }
    const QString& clientId() const { return m_clientId; }

    QCoro::Task<void> setCollectionEnabled(bool enabled) override;
    QCoro::Task<void> logEvent(QString name, AnalyticsParameters parameters) override;

private:
    QUrl m_endpoint;
    // Random per launch: nothing that names the user or the machine is sent or stored.
    QString m_clientId;
    bool m_collectionEnabled = false;
};

}  // namespace app
