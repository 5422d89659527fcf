/*
 * Tests DesktopFileRevealer's two routes for showing a file. It first asks a file manager on the
 * session bus to select the file with ShowItems, and otherwise opens the containing folder through
 * an injected opener. Each bus test runs its own dbus-daemon, so a fake file manager can be
 * registered without touching the real session, and the test is skipped when no daemon can start.
 * reveal yields an empty optional on success and an error text when both routes fail.
 */
#include "features/history/screens/DesktopFileRevealer.hpp"
#include "support/Await.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using app::testing::await;

namespace {

/// A private session bus for one test: its own dbus-daemon, ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return;
        }
        // --print-address=1 writes the bus address to standard output, and --nofork keeps the
        // daemon as this process's child, so kill ends it.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted()) {
            return;
        }
        // Waits for the first full output line and gives up after ten quiet seconds, in which case
        // the address stays empty and isRunning reports false.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        // The named connections are dropped before the daemon is killed, so no connection is left
        // pointing at a dead bus and later tests can reuse the names.
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    bool isRunning() const { return !m_address.isEmpty(); }

    QDBusConnection connect(const QString& name) {
        // The name is remembered so that the destructor can disconnect it.
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

/// Stands in for the desktop's file manager: records ShowItems, or refuses it.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;
    bool refuse = false;
    bool hang = false;

public slots:
    // The slot's name and arguments match the interface method, so exporting all slots publishes
    // it as ShowItems.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        if (hang) {
            // The call is left unanswered, so the caller waits until the revealer's own timeout
            // runs out.
            setDelayedReply(true);  // and never answer
            return;
        }
        // hang is checked before refuse, so a hanging manager never replies even though refuse is
        // set.
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
            return;
        }
        shown << uris;
        startupIds << startupId;
    }
};

/// The URL opener's folder opening, recorded.
struct RecordedOpener {
    QStringList opened;
    bool succeeds = true;

    DesktopFileRevealer::OpenUrl function() {
        return [this](QUrl folder) -> QCoro::Task<bool> {
            // Records the local path of the folder it was asked to open and reports success or
            // failure as succeeds says.
            opened << folder.toLocalFile();
            co_return succeeds;
        };
    }
};

}  // namespace

class FileRevealTest : public QObject {
    Q_OBJECT

private slots:
    void theFileManagerSelectsTheFile() {
        PrivateSessionBus bus;
        if (!bus.isRunning()) {
            QSKIP("dbus-daemon cannot be started here");
        }
        QDBusConnection service = bus.connect(QStringLiteral("fileManager"));
        FakeFileManager manager;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        QTemporaryDir dir;
        // A name that needs escaping in a URI.
        const QString path = dir.filePath(QStringLiteral("a photo #1.png"));
        RecordedOpener opener;
        DesktopFileRevealer revealer(bus.connect(QStringLiteral("app")), opener.function());
        QCOMPARE(await(revealer.reveal(path)), std::nullopt);
        QCOMPARE(manager.shown.size(), 1);
        // The URI is sent fully encoded: each space becomes %20 and # becomes %23.
        QCOMPARE(manager.shown[0], QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QVERIFY(manager.shown[0][0].contains(QStringLiteral("a%20photo%20%231.png")));
        // The folder route is not used when the file manager accepts the call.
        QVERIFY(opener.opened.isEmpty());
    }

    void withoutAnAnsweringFileManagerTheFolderIsOpened_data() {
        QTest::addColumn<bool>("managerPresent");
        QTest::addColumn<bool>("managerHangs");
        QTest::newRow("no file manager on the bus") << false << false;
        QTest::newRow("file manager refuses") << true << false;
        QTest::newRow("file manager never answers") << true << true;
    }
    void withoutAnAnsweringFileManagerTheFolderIsOpened() {
        QFETCH(bool, managerPresent);
        QFETCH(bool, managerHangs);
        PrivateSessionBus bus;
        if (!bus.isRunning()) {
            QSKIP("dbus-daemon cannot be started here");
        }
        FakeFileManager manager;
        // refuse is set in every row, and in the hanging row the hang branch takes over.
        manager.refuse = true;
        manager.hang = managerHangs;
        if (managerPresent) {
            QDBusConnection service = bus.connect(QStringLiteral("fileManager"));
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
        RecordedOpener opener;
        DesktopFileRevealer revealer(bus.connect(QStringLiteral("app")), opener.function(),
                                     std::chrono::milliseconds(300));
        QCOMPARE(await(revealer.reveal(QStringLiteral("/srv/out/shot.webp"))), std::nullopt);
        // Nothing has to exist at this path, and the fallback opens its parent directory.
        QCOMPARE(opener.opened, QStringList{QStringLiteral("/srv/out")});
    }

    void whenBothFailTheReasonNamesBoth() {
        RecordedOpener opener;
        opener.succeeds = false;
        // A connection that never reached a bus.
        DesktopFileRevealer revealer(QDBusConnection(QStringLiteral("never-connected")), opener.function());
        const std::optional<QString> error = await(revealer.reveal(QStringLiteral("/srv/out/shot.webp")));
        QVERIFY(error.has_value());
        // The error names both failures: the bus route and the folder that could not be opened.
        QVERIFY2(error->contains(QStringLiteral("no session bus")), qPrintable(*error));
        QVERIFY2(error->contains(QStringLiteral("/srv/out")), qPrintable(*error));
        QCOMPARE(opener.opened, QStringList{QStringLiteral("/srv/out")});
    }
};

QTEST_GUILESS_MAIN(FileRevealTest)
#include "FileRevealTest.moc"
