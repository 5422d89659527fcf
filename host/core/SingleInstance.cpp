/*
 * Keeps one running process per name. claim takes a lock file in the runtime folder and, when it
 * gets the lock, listens on a local socket beside it. When another process holds the lock, claim
 * connects to that socket, sends "activate" and waits for "ok". The primary's server answers that
 * line and emits activationRequested. The lock and the server last as long as the object.
 */
#include "SingleInstance.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace host {
namespace {

constexpr QByteArrayView kActivate = "activate\n";
constexpr QByteArrayView kAcknowledged = "ok\n";
// This bounds claim's retry loop. Each handOver try can add up to 500 + 1000 + 2000 ms of its own
// waits.
constexpr int kHandOverMilliseconds = 5000;

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this]() {
        // Drains every pending connection, since one signal can stand for several.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            // Each socket deletes itself once the other end has gone.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
                // A partial line stays buffered until a later readyRead completes it.
                if (!socket->canReadLine()) {
                    return;
                }
                const QByteArray line = socket->readLine();
                if (line == kActivate) {
                    socket->write(kAcknowledged.data(), kAcknowledged.size());
                    socket->flush();
                    emit activationRequested();
                }
                // Any full line, matching or not, ends the connection.
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    m_server.close();
}

QString SingleInstance::runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        // When the platform has no runtime location, the temporary folder is used.
        folder = QDir::tempPath();
    }
    return folder;
}

SingleInstance::Role SingleInstance::claim() {
    const QString base = runtimeFolder() + QLatin1Char('/') + m_name;
    // For a name n, the lock is <runtime>/n.lock and the socket is <runtime>/n.socket.
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Held for the whole run; only a lock whose process is gone counts as stale.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    while (true) {
        // Zero means no waiting. Each round tries the lock, then the hand-over, then sleeps 50 ms.
        if (m_lock->tryLock(0)) {
            return listen() ? Role::Primary : Role::Failed;
        }
        // Errors other than "held by another", such as a folder that cannot be written, fail at
        // once without retrying.
        if (m_lock->error() != QLockFile::LockFailedError) {
            return Role::Failed;
        }
        if (handOver()) {
            return Role::HandedOver;
        }
        // The holder may still be opening its socket, or be just ending.
        if (deadline.hasExpired()) {
            return Role::Failed;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::listen() {
    const QString path = runtimeFolder() + QLatin1Char('/') + m_name + QStringLiteral(".socket");
    // We hold the lock: a socket left there belongs to a process that is gone.
    QLocalServer::removeServer(path);
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(path);
}

bool SingleInstance::handOver() {
    QLocalSocket socket;
    socket.connectToServer(runtimeFolder() + QLatin1Char('/') + m_name + QStringLiteral(".socket"));
    if (!socket.waitForConnected(500)) {
        return false;
    }
    socket.write(kActivate.data(), kActivate.size());
    if (!socket.waitForBytesWritten(1000)) {
        return false;
    }
    // The answer may arrive in pieces, so the loop reads until a full line is there or a 2-second
    // wait passes.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000)) {
            return false;
        }
    }
    // Only the exact "ok\n" counts as a successful hand-over.
    return socket.readLine() == kAcknowledged;
}

}  // namespace host
