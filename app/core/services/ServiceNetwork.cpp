/*
 * Sends every service request through one shared network access manager, or through a replacement
 * a test set, and turns the reply into an HttpResponse. send applies the transfer time-out of the
 * settings in force and watches download progress so it can abort an oversized answer. It then
 * waits for the reply to finish and sorts the outcome into too large, timed out, or a normal
 * answer whose body is read. The reply goes to deleteLater when the coroutine ends.
 */
#include "core/services/ServiceNetwork.hpp"

#include "core/services/ServiceSettings.hpp"

#include <QNetworkAccessManager>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace app {
namespace {

// Holds the test replacement. As a QPointer it turns null when that manager is destroyed, and
// manager() then falls back to its own.
QPointer<QNetworkAccessManager>& managerForTesting() {
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

QNetworkAccessManager& manager() {
    if (QNetworkAccessManager* replaced = managerForTesting()) {
        return *replaced;
    }
    // Made on first use on the event loop's thread; it lives until the process ends.
    static auto* own = new QNetworkAccessManager();
    return *own;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

// Example: status 404 with text 'Not Found' gives 'HTTP 404: Not Found'. Status 0 gives only the
// error text, and a success gives just 'HTTP 200'.
QString HttpResponse::describe() const {
    if (error == QNetworkReply::NoError || (status != 0 && errorText.isEmpty())) {
        return QStringLiteral("HTTP %1").arg(status);
    }
    if (status != 0) {
        return QStringLiteral("HTTP %1: %2").arg(status).arg(errorText);
    }
    return errorText;
}

QCoro::Task<HttpResponse> ServiceNetwork::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                               qint64 maxResponseBytes) {
    request.setTransferTimeout(static_cast<int>(ServiceSettings::current().transferTimeout.count()));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager().sendCustomRequest(request, verb, body));
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [raw = reply.get(), tooLarge, maxResponseBytes](qint64 received, qint64 total) {
                         // total is -1 while the size is unknown, so only a declared or already
                         // received size above the limit aborts. With the default 4 MiB, a
                         // declared 5,000,000 bytes aborts at the first progress report.
                         if (received > maxResponseBytes || total > maxResponseBytes) {
                             *tooLarge = true;
                             raw->abort();
                         }
                     });
    co_await reply.get();

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.errorText = reply->errorString();
    // An abort also ends as OperationCanceledError, so the flag is checked first to tell it from a
    // time-out. Status 0 then marks that no usable answer came.
    if (*tooLarge) {
        response.status = 0;
        response.error = QNetworkReply::OperationCanceledError;
        response.errorText = QStringLiteral("The answer is larger than %1 bytes").arg(maxResponseBytes);
    } else if (response.error == QNetworkReply::OperationCanceledError) {
        // Qt reports its transfer time-out as a cancellation; name it.
        response.errorText = QStringLiteral("No answer within %1 ms").arg(request.transferTimeout());
    } else {
        response.body = reply->readAll();
    }
    co_return response;
}

void ServiceNetwork::setManagerForTesting(QNetworkAccessManager* replacement) {
    managerForTesting() = replacement;
}

}  // namespace app
