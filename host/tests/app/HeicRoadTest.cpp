// App's engine runner sends HEIC work over the host's real compression channel.
#include "CompressionHandler.hpp"
#include "core/engine/EngineError.hpp"
#include "core/engine/EngineRunner.hpp"
#include "support/Fixtures.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

using app::CompressionPreset;
using app::CompressionResponse;
using app::EngineRunner;
using namespace host::testing;

namespace {

// The runner's result, or the text of what it threw.
struct Outcome {
    // Empty when compress threw an EngineError; error then holds its message.
    std::optional<CompressionResponse> response;
    QString error;
};

// Blocks on the runner's coroutine with QCoro::waitFor, always at quality 80 with the balanced
// preset; an exception other than EngineError is not caught here.
Outcome run(const QString& input, const QString& output, const QString& format) {
    Outcome outcome;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            outcome.response = co_await EngineRunner::compress(input, output, 80, CompressionPreset::balanced, format);
        } catch (const app::EngineError& error) {
            outcome.error = error.message();
        }
    }());
    return outcome;
}

}  // namespace

class HeicRoadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    embedding::Messenger m_messenger;
    host::CompressionHandler m_handler;

private slots:
    void initTestCase() {
        // The channel is opened once for the whole class, and the runner is pointed at this
        // messenger.
        host::openCompressionChannel(m_messenger, m_handler);
        EngineRunner::setMessenger(&m_messenger);
    }
    // Clears the runner's pointer before m_messenger is destroyed.
    void cleanupTestCase() { EngineRunner::setMessenger(nullptr); }

    void aHeicPhotoComesBackAsTheRunnersReport() {
        const QString input = m_dir.filePath("photo.heic");
        writeAll(input, heifEncoded(detailedImage(120, 80), false, 90));
        const Outcome outcome = run(input, m_dir.filePath("out"), "webp");
        QVERIFY2(outcome.response.has_value(), qPrintable(outcome.error));
        QCOMPARE(outcome.response->success, 1);
        QCOMPARE(outcome.response->files.size(), 1);
        // The output takes the input's base name with the requested format's extension: photo.heic
        // gives photo.webp.
        QCOMPARE(outcome.response->files[0].file, QString("photo.webp"));
        QCOMPARE(outcome.response->files[0].compressedBytes, QFileInfo(m_dir.filePath("out/photo.webp")).size());
    }

    void aWriteFailureIsAReportWithNothingWritten() {
        const QString input = m_dir.filePath("second.heic");
        writeAll(input, heifEncoded(detailedImage(32, 32), false, 90));
        // A folder occupying blocked/second.png makes the write fail.
        QVERIFY(QDir().mkpath(m_dir.filePath("blocked/second.png")));
        const Outcome outcome = run(input, m_dir.filePath("blocked"), "heic-is-not-this");
        QVERIFY2(outcome.response.has_value(), qPrintable(outcome.error));
        // The write failure comes back as a normal report with success 0 and no files, not as a
        // thrown error.
        QCOMPARE(outcome.response->success, 0);
        QVERIFY(outcome.response->files.isEmpty());
    }

    void anErrorReplyBecomesTheRunnersFailure() {
        const Outcome outcome = run(m_dir.filePath("missing.heic"), m_dir.filePath("out"), "jpeg");
        QVERIFY(!outcome.response);
        // A missing input produces an error reply, which the runner rethrows as an EngineError
        // with this prefix.
        QVERIFY2(outcome.error.startsWith("HEIC compression failed: DECODE_ERROR"), qPrintable(outcome.error));
    }
};

QTEST_GUILESS_MAIN(HeicRoadTest)
#include "HeicRoadTest.moc"
