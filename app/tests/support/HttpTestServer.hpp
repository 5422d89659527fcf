#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace app::testing {

/// One request as the server received it.
struct HttpRecordedRequest {
    QByteArray method;
    /// Path and query as sent, e.g. "/mp/collect?measurement_id=G-1".
    QByteArray target;
    /// Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QUrl url() const { return QUrl(QString::fromUtf8(target)); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

/// A small HTTP/1.1 server on 127.0.0.1 that records every request and answers each with
/// one configured response, or never answers at all.
class HttpTestServer : public QObject {
    Q_OBJECT

public:
    explicit HttpTestServer(QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    /// http://127.0.0.1:<port><path>
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void respondWith(int status, QByteArray body = {}, QByteArray contentType = "application/json");
    /// Accept requests, read them, and send nothing back.
    void neverAnswer() { m_silent = true; }

    const QList<HttpRecordedRequest>& requests() const { return m_requests; }

    /// A port on 127.0.0.1 that nothing listens on (connections are refused).
    static quint16 closedPort();

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<HttpRecordedRequest> m_requests;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType = "application/json";
    bool m_silent = false;
};

}  // namespace app::testing
