#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace app {

/// What came back from one request to an outside service.
struct HttpResponse {
    /// The HTTP status; 0 when no answer arrived (refused, timed out, aborted).
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;

    bool isSuccess() const { return error == QNetworkReply::NoError && status >= 200 && status < 300; }
    /// One line for diagnostics and error messages.
    QString describe() const;
};

/// The one network access point of the services. Every request gets the transfer time-out
/// of the settings in force, so no call waits for a silent server forever.
class ServiceNetwork {
public:
    ServiceNetwork() = delete;

    static constexpr qint64 kDefaultMaxResponseBytes = 4 * 1024 * 1024;

    /// Sends one request and waits for its end. Never throws for network or HTTP errors:
    /// they are in the response. A body longer than `maxResponseBytes` aborts the transfer.
    /// Inside co_await pass named arguments, not temporaries: GCC 12 mishandles those.
    static QCoro::Task<HttpResponse> send(QNetworkRequest request, QByteArray verb, QByteArray body = {},
                                          qint64 maxResponseBytes = kDefaultMaxResponseBytes);

    /// Makes every later request go through `manager` (not owned; nullptr: our own again).
    static void setManagerForTesting(QNetworkAccessManager* manager);
};

}  // namespace app
