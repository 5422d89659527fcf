/*
 * Reveals a file by calling ShowItems on the FileManager1 service over the given D-Bus connection,
 * waiting at most the configured timeout. If the bus is not connected or the call fails, it opens
 * the file's folder through the injected opener instead. It returns a reason only when that
 * fallback fails as well.
 */
#include "features/history/screens/DesktopFileRevealer.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

}  // namespace

DesktopFileRevealer::DesktopFileRevealer(QDBusConnection bus, OpenUrl openFolder, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus)), m_openFolder(std::move(openFolder)), m_timeout(timeout) {}

QCoro::Task<std::optional<QString>> DesktopFileRevealer::reveal(QString path) {
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QString busError;
    if (!m_bus.isConnected()) {
        busError = QStringLiteral("no session bus");
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id; the empty string passes no startup
        // id.
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(
            m_bus.asyncCall(call, static_cast<int>(m_timeout.count())));
        // A call that has already finished would not emit finished again, so the wait is skipped.
        if (!watcher->isFinished()) {
            co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        }
        if (!watcher->isError()) {
            co_return std::nullopt;
        }
        busError = watcher->error().message();
        // Some errors carry only a name, so the name is used in the reason when the message is
        // empty.
        if (busError.isEmpty()) {
            busError = watcher->error().name();
        }
    }

    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (m_openFolder && co_await m_openFolder(folder)) {
        co_return std::nullopt;
    }
    co_return QStringLiteral("the file manager did not answer (%1) and %2 could not be opened")
        .arg(busError, folder.toLocalFile());
}

}  // namespace app
