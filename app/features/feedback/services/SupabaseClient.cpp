/*
 * Wraps the backend's REST insert. The constructor checks the address and the key and stores the
 * REST root; insert posts one JSON row under that root.
 */
#include "features/feedback/services/SupabaseClient.hpp"

#include "core/services/ServiceNetwork.hpp"

namespace app {

SupabaseClient::SupabaseClient(const QString& url, QString anonKey) : m_anonKey(std::move(anonKey)) {
    // An empty address leaves m_restRoot invalid, so isConfigured is false and insert throws
    // before sending.
    if (url.isEmpty()) {
        return;
    }
    QUrl root(url, QUrl::StrictMode);
    const QString scheme = root.scheme();
    if (!root.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        root.host().isEmpty() || root.hasQuery() || root.hasFragment()) {
        throw SupabaseError(QStringLiteral("Invalid backend address: %1").arg(url).toStdString());
    }
    if (m_anonKey.isEmpty()) {
        throw SupabaseError("The backend's anonymous key is missing");
    }
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    root.setPath(path + QStringLiteral("/rest/v1/"));
    m_restRoot = root;
}

QCoro::Task<void> SupabaseClient::insert(QString table, nlohmann::ordered_json row) const {
    if (!isConfigured()) {
        throw SupabaseError("The feedback backend is not configured in this build");
    }
    // The root ends in "/", so a relative table name is appended: "feedback" resolves to
    // ".../rest/v1/feedback".
    QNetworkRequest request(m_restRoot.resolved(QUrl(table)));
    request.setRawHeader("apikey", m_anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + m_anonKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Asks for no row in the reply body; success is judged by the status alone.
    request.setRawHeader("Prefer", "return=minimal");
    QByteArray verb = QByteArrayLiteral("POST");
    QByteArray payload = QByteArray::fromStdString(row.dump());
    const HttpResponse response = co_await ServiceNetwork::send(request, std::move(verb), std::move(payload));
    // Any network error, or any status other than 201, throws with the table and the described
    // response in the message.
    if (response.error != QNetworkReply::NoError || response.status != 201) {
        throw SupabaseError(
            QStringLiteral("Insert into %1 failed: %2").arg(table, response.describe()).toStdString());
    }
}

}  // namespace app
