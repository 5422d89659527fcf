#include "support/HttpTestServer.hpp"

#include <QTcpSocket>

namespace app::testing {
namespace {

// Codes not listed get the generic word, so 418 yields the status line "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

}  // namespace

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system choose a free port, which port() and url() then report.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the test server cannot listen on 127.0.0.1");
    }
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Reparenting ties each socket to this object, so sockets still open are deleted along
            // with it.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QUrl HttpTestServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpTestServer::respondWith(int status, QByteArray body, QByteArray contentType) {
    m_status = status;
    m_body = std::move(body);
    m_contentType = std::move(contentType);
}

// Binds a free port and releases it right away, so nothing listens there when it is returned.
quint16 HttpTestServer::closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qFatal("cannot find a free port on 127.0.0.1");
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpTestServer::serve(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // Requests may arrive in pieces or several at once. The loop parses only while a complete
        // header block is buffered and keeps the remainder for the next readyRead.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        HttpRecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
        }
        // A missing Content-Length means no body. The 4 skips the blank line that ends the
        // headers: headers ending at 100 with length 20 need 124 buffered bytes.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        if (!m_silent) {
            QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status) + "\r\n";
            response += "Content-Type: " + m_contentType + "\r\n";
            response += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            response += "Connection: close\r\n\r\n";
            response += m_body;
            socket->write(response);
            socket->disconnectFromHost();
        }
        emit requestReceived();
        // After answering, the socket is closing, so the loop stops. A silent server keeps parsing
        // any further requests already buffered.
        if (!m_silent) {
            return;
        }
    }
}

}  // namespace app::testing
