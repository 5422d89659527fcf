#pragma once

#include "core/services/CrashReporter.hpp"

#include <QUrl>

#include <optional>

namespace app {

/// A crash-report project address: https://<public key>@<host>[:port]/[<prefix>/]<project id>.
struct CrashReportDsn {
    QString text;
    QString publicKey;
    QString projectId;
    /// <scheme>://<host>[:port]/[<prefix>/]api/<project id>/envelope/
    QUrl envelopeUrl;

    /// None for an address that is not of this form.
    static std::optional<CrashReportDsn> parse(const QString& text);
};

/// Sends every event as one envelope (a header line, an item header line, the event) to
/// the project's envelope endpoint. Personal information (user name, the server keeping
/// the sender's IP address, host name) goes only when `sendDefaultPii` is set.
class EnvelopeCrashReporter final : public CrashReporter {
public:
    EnvelopeCrashReporter(CrashReportDsn dsn, bool sendDefaultPii, QString release);

    QCoro::Task<void> captureMessage(QString message, CrashTags tags, CrashContexts contexts) override;
    QCoro::Task<void> captureException(CapturedError error, CrashTags tags, CrashContexts contexts) override;

private:
    nlohmann::ordered_json newEvent(CrashLevel level, const CrashTags& tags, const CrashContexts& contexts) const;
    QCoro::Task<void> send(nlohmann::ordered_json event) const;

    CrashReportDsn m_dsn;
    bool m_sendDefaultPii;
    QString m_release;
};

}  // namespace app
