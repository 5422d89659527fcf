#include "SingleInstance.hpp"
#include "support/Fixtures.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace host::testing;

namespace {

// One start of the probe program with the test's runtime folder.
std::unique_ptr<QProcess> start(const QString& runtimeFolder) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
    process->setProcessEnvironment(environment);
    // Every program of the build lands in one folder.
    process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/host_instance_probe"), {});
    return process;
}

// Serves the event loop until the process has said `word` (the output is kept, so the
// check can be repeated safely).
bool says(QProcess& process, const QByteArray& word) {
    QByteArray seen;
    const QDeadlineTimer deadline(20000);
    while (!seen.contains(word) && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardOutput();
    }
    seen += process.readAllStandardOutput();
    return seen.contains(word);
}

QByteArray finish(QProcess& process) {
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_runtime;

private slots:
    void init() { m_runtime = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_runtime.reset(); }

    void aSecondStartHandsOverToTheFirstAndEnds() {
        const auto first = start(m_runtime->path());
        QVERIFY(says(*first, "primary"));

        const auto second = start(m_runtime->path());
        QCOMPARE(finish(*second), QByteArray("handed-over\n"));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // The first was asked to come forward.
        QCOMPARE(finish(*first), QByteArray("activated\n"));
        QCOMPARE(first->exitCode(), 0);
    }

    void theLockOfACrashedProcessIsTakenOver() {
        const auto crashed = start(m_runtime->path());
        QVERIFY(says(*crashed, "primary"));
        crashed->kill();  // SIGKILL: no clean-up of the lock or the socket
        QVERIFY(crashed->waitForFinished());
        QVERIFY(QFileInfo::exists(m_runtime->filePath("com.orrindale.sablefin.lock")));

        const auto next = start(m_runtime->path());
        QVERIFY(says(*next, "primary"));
        // And it answers later starts in turn.
        const auto later = start(m_runtime->path());
        QCOMPARE(finish(*later), QByteArray("handed-over\n"));
        QCOMPARE(finish(*next), QByteArray("activated\n"));
    }

    void startsOfDifferentUsersFoldersDoNotMeet() {
        QTemporaryDir otherRuntime;
        const auto first = start(m_runtime->path());
        QVERIFY(says(*first, "primary"));
        const auto other = start(otherRuntime.path());
        QVERIFY(says(*other, "primary"));
        first->kill();
        other->kill();
        first->waitForFinished();
        other->waitForFinished();
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
