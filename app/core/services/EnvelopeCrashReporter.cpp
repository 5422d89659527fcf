/*
 * Builds crash-report events as ordered JSON and posts each one as an envelope through
 * ServiceNetwork. CrashReportDsn::parse derives the public key, the project id and the envelope
 * endpoint from the project address. newEvent fills the fields that messages and exceptions share,
 * and each capture method adds its own part. send strips personal paths unless personal
 * information is allowed, frames the envelope and posts it, logging any failure instead of
 * throwing.
 */
#include "core/services/EnvelopeCrashReporter.hpp"

#include "core/services/PersonalPaths.hpp"
#include "core/services/ServiceNetwork.hpp"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHostInfo>
#include <QUuid>
#include <QtGlobal>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kClientName = "sablefin.crash-report";

// The return after the switch covers values outside the enumerators.
std::string levelName(CrashLevel level) {
    switch (level) {
    case CrashLevel::info:
        return "info";
    case CrashLevel::error:
        return "error";
    case CrashLevel::fatal:
        return "fatal";
    }
    return "error";
}

// UTC with milliseconds in ISO 8601 form, used for both the event timestamp and the envelope's
// sent_at.
std::string nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

std::optional<CrashReportDsn> CrashReportDsn::parse(const QString& text) {
    // Requires http or https, a host and a user name, which becomes the public key; any password
    // is ignored.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty() || url.userName().isEmpty()) {
        return std::nullopt;
    }
    QString path = url.path();
    // Trailing slashes are dropped so the project id is the last real segment. The path
    // "/prefix/42/" gives project id "42" and endpoint path "/prefix/api/42/envelope/"; a path of
    // "/" leaves nothing and is rejected.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString projectId = path.mid(slash + 1);
    if (projectId.isEmpty()) {
        return std::nullopt;
    }
    CrashReportDsn dsn;
    dsn.text = text;
    dsn.publicKey = url.userName();
    dsn.projectId = projectId;
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    // port() is -1 when the address has none, and setting -1 leaves the endpoint without a port.
    endpoint.setPort(url.port());
    endpoint.setPath(path.left(slash) + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    dsn.envelopeUrl = endpoint;
    return dsn;
}

EnvelopeCrashReporter::EnvelopeCrashReporter(CrashReportDsn dsn, bool sendDefaultPii, QString release)
    : m_dsn(std::move(dsn)), m_sendDefaultPii(sendDefaultPii), m_release(std::move(release)) {}

Json EnvelopeCrashReporter::newEvent(CrashLevel level, const CrashTags& tags, const CrashContexts& contexts) const {
    Json event = Json::object();
    // Id128 gives 32 hex digits without braces or dashes.
    event["event_id"] = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    event["timestamp"] = nowText();
    event["platform"] = "native";
    event["level"] = levelName(level);
    event["release"] = ("sablefin@" + m_release).toStdString();
    event["sdk"] = {{"name", kClientName}, {"version", m_release.toStdString()}};
    if (!tags.empty()) {
        Json tagObject = Json::object();
        // A repeated tag key overwrites the earlier value but keeps the first one's position.
        for (const auto& [key, value] : tags) {
            tagObject[key.toStdString()] = value.toStdString();
        }
        event["tags"] = tagObject;
    }
    // Contexts are left out unless they form a non-empty object.
    if (contexts.is_object() && !contexts.empty()) {
        event["contexts"] = contexts;
    }
    if (m_sendDefaultPii) {
        // USER first, with USERNAME as the fallback when USER is unset.
        const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
        event["user"] = {{"username", user.toStdString()}, {"ip_address", "{{auto}}"}};
        event["server_name"] = QHostInfo::localHostName().toStdString();
    }
    return event;
}

QCoro::Task<void> EnvelopeCrashReporter::captureMessage(QString message, CrashTags tags, CrashContexts contexts) {
    Json event = newEvent(CrashLevel::info, tags, contexts);
    event["message"] = {{"formatted", message.toStdString()}};
    co_await send(std::move(event));
}

QCoro::Task<void> EnvelopeCrashReporter::captureException(CapturedError error, CrashTags tags,
                                                          CrashContexts contexts) {
    Json event = newEvent(error.level, tags, contexts);
    Json exception = {{"type", error.type.toStdString()},
                      {"value", error.value.toStdString()},
                      {"mechanism", {{"type", "generic"}, {"handled", error.handled}}}};
    event["exception"] = {{"values", Json::array({exception})}};
    if (!error.stackTrace.isEmpty()) {
        event["extra"] = {{"stack_trace", error.stackTrace.toStdString()}};
    }
    co_await send(std::move(event));
}

QCoro::Task<void> EnvelopeCrashReporter::send(Json event) const {
    try {
        // Runs on the whole event before it is serialised, so the length in the item header
        // matches the bytes sent; every string value is filtered, but keys are not.
        if (!m_sendDefaultPii) {
            // Errors name the user's files; the user name sits in the home folder's path.
            removePersonalPaths(event, QDir::homePath());
        }
        const std::string payload = event.dump();
        // The envelope header repeats the event's id, read back from the filtered event.
        const Json header = {{"event_id", event["event_id"]}, {"dsn", m_dsn.text.toStdString()}, {"sent_at", nowText()}};
        const Json itemHeader = {
            {"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
        const QByteArray envelope = QByteArray::fromStdString(header.dump() + "\n" + itemHeader.dump() + "\n" +
                                                              payload + "\n");

        QNetworkRequest request(m_dsn.envelopeUrl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
        request.setRawHeader("X-Sentry-Auth", QStringLiteral("Sentry sentry_version=7, sentry_client=%1/%2, sentry_key=%3")
                                                  .arg(QString::fromLatin1(kClientName), m_release, m_dsn.publicKey)
                                                  .toUtf8());
        QByteArray verb = QByteArrayLiteral("POST");
        const HttpResponse response = co_await ServiceNetwork::send(request, verb, envelope);
        if (!response.isSuccess()) {
            qDebug().noquote() << "Crash report not delivered:" << response.describe();
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Crash report not delivered:" << e.what();
    }
}

}  // namespace app
