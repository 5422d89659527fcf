/*
 * Sends analytics events as JSON POSTs to a collection endpoint built from the settings. It sends
 * only while collection is switched on and only if that endpoint could be built.
 */
#include "core/services/MeasurementProtocolClient.hpp"

#include "core/services/ServiceNetwork.hpp"

#include <QUrlQuery>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// Only the qint64 alternative becomes a JSON number; any other value is read as a QString.
Json toJson(const AnalyticsValue& value) {
    if (const auto* number = std::get_if<qint64>(&value)) {
        return *number;
    }
    return std::get<QString>(value).toStdString();
}

}  // namespace

MeasurementProtocolClient::MeasurementProtocolClient(const ServiceSettings& settings)
    : m_clientId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // Any missing setting leaves m_endpoint invalid, which isConfigured reports as not configured.
    if (settings.analyticsCollectUrl.isEmpty() || settings.analyticsMeasurementId.isEmpty() ||
        settings.analyticsApiSecret.isEmpty()) {
        return;
    }
    QUrl endpoint(settings.analyticsCollectUrl, QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.host().isEmpty()) {
        return;
    }
    // Starting from the endpoint's own query keeps any parameters already in the configured
    // address.
    QUrlQuery query(endpoint);
    query.addQueryItem(QStringLiteral("measurement_id"), settings.analyticsMeasurementId);
    query.addQueryItem(QStringLiteral("api_secret"), settings.analyticsApiSecret);
    endpoint.setQuery(query);
    m_endpoint = endpoint;
}

QCoro::Task<void> MeasurementProtocolClient::setCollectionEnabled(bool enabled) {
    m_collectionEnabled = enabled;
    co_return;
}

QCoro::Task<void> MeasurementProtocolClient::logEvent(QString name, AnalyticsParameters parameters) {
    // Events dropped here are not queued for later; they are simply never sent.
    if (!m_collectionEnabled || !isConfigured()) {
        co_return;
    }
    Json params = Json::object();
    // A repeated parameter key keeps the last value.
    for (const auto& [key, value] : parameters) {
        params[key.toStdString()] = toJson(value);
    }
    Json body = {{"client_id", m_clientId.toStdString()},
                 {"events", Json::array({Json{{"name", name.toStdString()}, {"params", params}}})}};

    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QByteArray verb = QByteArrayLiteral("POST");
    QByteArray payload = QByteArray::fromStdString(body.dump());
    const HttpResponse response = co_await ServiceNetwork::send(request, std::move(verb), std::move(payload));
    // Unlike the crash reporters, a failed delivery throws AnalyticsError to whoever awaits the
    // task.
    if (!response.isSuccess()) {
        throw AnalyticsError(QStringLiteral("Event %1 not delivered: %2").arg(name, response.describe()).toStdString());
    }
}

}  // namespace app
