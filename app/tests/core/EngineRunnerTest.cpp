/*
 * Tests for EngineRunner. They check how it finds the engine program, and that compress runs the
 * engine with its arguments passed as a list. They check how each kind of failure becomes an
 * EngineError message with a fixed prefix, and that a run past its limit ends in an error and the
 * process is stopped. HEIC work goes to a host messenger channel instead of the engine. Each test
 * holds EngineScope, EnvironmentScope or EngineMessengerScope as local objects for its whole
 * length to choose the engine path, its limit, the environment the fakes read and the messenger.
 * Coroutine tasks are run to the end with await.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/engine/EngineRunner.hpp"
#include "embedding/Messenger.hpp"
#include "support/Await.hpp"
#include "support/FileTree.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <csignal>
#include <memory>
#include <optional>
#endif

using namespace app;
using app::testing::await;
using app::testing::EngineMessengerScope;
using app::testing::EngineScope;
using app::testing::EnvironmentScope;
using app::testing::FileTree;
using namespace std::chrono_literals;

namespace {

// The message of the EngineError a call ends with; fails the test when it succeeds.
QString failureOf(QCoro::Task<CompressionResponse> task) {
    // Only an EngineError is caught; any other exception leaves this helper and reaches the test.
    try {
        await(std::move(task));
    } catch (const EngineError& error) {
        return error.message();
    }
    // No expected message in these tests equals this text, so a call that succeeds makes the
    // comparison fail.
    return QStringLiteral("<no failure>");
}

// Writes a real image to in/photo.png under the tree and compresses it into the tree's out folder
// with the balanced preset; format and quality can be overridden per test.
QCoro::Task<CompressionResponse> compressPng(const FileTree& tree, const QString& format = "auto",
                                             int quality = 70) {
    const QString input = testing::writeTestImage(tree.path("in/photo.png"));
    return EngineRunner::compress(input, tree.folder("out"), quality, CompressionPreset::balanced, format);
}

// A minimal report that reads: one file, photo.png, 10 bytes down to 5. Channel handlers reply
// with it, so the file name a caller sees comes from the reply, not from the input path.
const char* kValidReport =
    R"({"total":1,"success":1,"failed":0,"files":[{"file":"photo.png","original_bytes":10,"compressed_bytes":5,)"
    R"("original_kb":0,"compressed_kb":0,"saved_percent":50}]})";

// Whether a process of that id runs (a zombie left to a parent that does not reap does not).
bool isRunning(pid_t pid) {
    // With no stat file for that id, the process counts as gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    // The state letter is two characters after the last ')', because the command name in
    // parentheses may itself hold spaces or ')'. For example, in "123 (engine) S ..." the ')' is
    // at index 11 and 'S' is at 13.
    const qsizetype close = line.lastIndexOf(')');
    // The size check keeps at() in range when the line ends early; 'Z' marks a zombie, which
    // counts as not running.
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

}  // namespace

class EngineRunnerTest : public QObject {
    Q_OBJECT

private slots:
    // Each row lists what exists and the path expected. The search order is app/bin/engine, the
    // bundle's Resources beside bin, work/engine/engine_x86_64, then work/engine/engine. The
    // bundle path is expected unnormalised, with its "..", and with nothing present the x86_64
    // name is still returned.
    void lookUpTriesTheFourPlacesInOrder_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << QStringList{"app/bin/engine", "app/Resources/engine", "work/engine/engine_x86_64",
                                            "work/engine/engine"}
                             << "app/bin/engine";
        QTest::newRow("bundle resources") << QStringList{"app/Resources/engine", "work/engine/engine"}
                                          << "app/bin/../Resources/engine";
        QTest::newRow("working folder, x86_64 first")
            << QStringList{"work/engine/engine_x86_64", "work/engine/engine"} << "work/engine/engine_x86_64";
        QTest::newRow("working folder engine") << QStringList{"work/engine/engine"} << "work/engine/engine";
        QTest::newRow("none names engine_x86_64") << QStringList{} << "work/engine/engine_x86_64";
        // A folder of that name is no program.
        QTest::newRow("a folder beside the program is passed over")
            << QStringList{"app/bin/engine/", "work/engine/engine"} << "work/engine/engine";
    }
    void lookUpTriesTheFourPlacesInOrder() {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        FileTree tree;
        tree.folder("app/bin");
        tree.folder("work");
        for (const QString& file : present) {
            // A trailing slash in a row marks an entry to create as a folder, not a file.
            if (file.endsWith('/')) {
                tree.folder(file);
            } else {
                tree.file(file);
            }
        }
        // The lookup takes the program's folder and the working folder as its two places to search
        // from.
        QCOMPARE(EngineRunner::enginePathIn(tree.path("app/bin"), tree.path("work")), tree.path(expected));
    }

    // Canonical paths are compared so that a ".." or a link in either path does not make equal
    // files differ.
    void theBuiltEngineIsFoundBesideTheProgram() {
        QCOMPARE(QFileInfo(EngineRunner::enginePath()).canonicalFilePath(),
                 QFileInfo(testing::realEnginePath()).canonicalFilePath());
    }

    void aMissingEngineIsNamedInTheMessage_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("nothing there") << false;
        QTest::newRow("a folder there") << true;
    }
    // Both with no entry and with a folder at the engine path, compress fails before running
    // anything, and the message quotes the exact path tried.
    void aMissingEngineIsNamedInTheMessage() {
        QFETCH(bool, folder);
        FileTree tree;
        const QString missing = tree.path("engine/engine_x86_64");
        if (folder) {
            tree.folder("engine/engine_x86_64");
        }
        EngineScope scope(missing);
        QCOMPARE(failureOf(compressPng(tree)),
                 "Engine binary not found at: " + missing +
                     "\nPlease ensure the engine is built and in the correct location.");
    }

    void theRealEngineCompressesIntoTheFolder_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("auto keeps the PNG") << "auto" << "photo.png";
        QTest::newRow("webp") << "webp" << "photo.webp";
    }
    // Runs the real engine: "auto" keeps the PNG extension, "webp" changes it. The reported byte
    // counts must match the sizes of the input and output files on disk.
    void theRealEngineCompressesIntoTheFolder() {
        QFETCH(QString, format);
        QFETCH(QString, file);
        FileTree tree;
        EngineScope scope(testing::realEnginePath());
        const CompressionResponse response = await(compressPng(tree, format));
        QCOMPARE(response.success, 1);
        QCOMPARE(response.files.size(), 1);
        QCOMPARE(response.files[0].file, file);
        QCOMPARE(response.files[0].originalBytes, QFileInfo(tree.path("in/photo.png")).size());
        QCOMPARE(response.files[0].compressedBytes, QFileInfo(tree.path("out/" + file)).size());
    }

    // The input name holds a space, $HOME, ';' and '*', and the output name holds quotes; a shell
    // would expand or split these. The fake writes its arguments to the file named in
    // FAKE_ENGINE_ARGS, one per line.
    void argumentsGoToTheProgramAsGivenWithoutAShell() {
        FileTree tree;
        const QString record = tree.path("args.txt");
        EnvironmentScope environment("FAKE_ENGINE_ARGS", record);
        EngineScope scope(testing::fakeEngine("record-args"));
        const QString input = tree.file("my photos/$HOME; *.png");
        const QString output = tree.folder("out 'x'");
        const CompressionResponse response =
            await(EngineRunner::compress(input, output, 55, CompressionPreset::max, "WebP"));
        QCOMPARE(response.success, 1);

        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // The argument order is fixed: quality goes as its decimal text, the preset as its
        // lower-case name, and the format exactly as given, "WebP" included.
        QCOMPARE(lines, (QStringList{"compress", "--input", input, "--output", output, "--quality", "55", "--preset",
                                     "max", "--format", "WebP"}));
    }

    // Quality 0 is expected to make the real engine exit with status 1. Running it directly first
    // captures its exact standard error, which compress must then quote unchanged.
    void exitStatusOneGivesStandardErrorAsPrinted() {
        FileTree tree;
        const QString input = testing::writeTestImage(tree.path("photo.png"));
        const QStringList arguments =
            EngineRunner::engineArguments(input, tree.folder("out"), 0, CompressionPreset::web, "auto");
        QProcess direct;
        direct.start(testing::realEnginePath(), arguments);
        QVERIFY(direct.waitForFinished());
        QCOMPARE(direct.exitCode(), 1);
        const QString standardError = QString::fromLocal8Bit(direct.readAllStandardError());
        // A trailing newline in the direct output shows that compress quotes standard error
        // without trimming it.
        QVERIFY(standardError.endsWith('\n'));

        EngineScope scope(testing::realEnginePath());
        QCOMPARE(failureOf(EngineRunner::compress(input, tree.path("out"), 0, CompressionPreset::web, "auto")),
                 "Compression failed: " + standardError);
    }

    // Output that does not parse, including no output at all, gets the parse prefix. A crash or a
    // program that cannot run gets the compression prefix followed by whatever the fake wrote to
    // standard error.
    void programsThatGiveNoReportFail_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("standardError");
        QTest::addColumn<QString>("expected");
        QTest::newRow("garbage") << "garbage" << QByteArray() << "Failed to parse engine response: ";
        QTest::newRow("nothing printed") << "silent" << QByteArray() << "Failed to parse engine response: ";
        QTest::newRow("crash with a word") << "crash" << QByteArray("broken\n") << "Compression failed: broken\n";
        QTest::newRow("silent crash") << "crash" << QByteArray() << "Compression failed: ";
        QTest::newRow("not executable") << "not-executable" << QByteArray() << "Compression failed: ";
    }
    void programsThatGiveNoReportFail() {
        QFETCH(QString, program);
        QFETCH(QByteArray, standardError);
        QFETCH(QString, expected);
        // The byte form of setting lets a row set FAKE_ENGINE_STDERR to empty bytes as well as to
        // text.
        EnvironmentScope environment;
        environment.setBytes("FAKE_ENGINE_STDERR", standardError);
        FileTree tree;
        EngineScope scope(testing::fakeEngine(program));
        const QString message = failureOf(compressPng(tree));
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        // A failure with nothing to quote still says what happened.
        QVERIFY2(message.size() > QStringLiteral("Compression failed: ").size(), qPrintable(message));
    }

    // The 300 ms given to the scope is the limit actually applied, while the expected message text
    // still names 30 seconds. The hanging fake writes its own pid to FAKE_ENGINE_PID_FILE so the
    // test can check it afterwards.
    void aRunPastTheLimitFailsAndIsStopped() {
        FileTree tree;
        const QString pidFile = tree.path("pid");
        EnvironmentScope environment("FAKE_ENGINE_PID_FILE", pidFile);
        EngineScope scope(testing::fakeEngine("hang"), 300ms);
        QCOMPARE(failureOf(compressPng(tree)), QStringLiteral("Compression timed out after 30 seconds"));

        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // toInt yields 0 for unreadable contents, which the next check rejects.
        const pid_t pid = file.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        // Killed and reaped: no process of that id is left.
        QTRY_VERIFY(::kill(pid, 0) != 0);
    }

    // HEIC is chosen either by the input's extension, in any letter case, or by a requested format
    // of HEIC for any input.
    void heicGoesThroughTheHostChannel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("PHOTO.HEIC whatever the format") << "PHOTO.HEIC" << "png";
        QTest::newRow("format HEIC for a PNG") << "photo.png" << "HEIC";
    }
    void heicGoesThroughTheHostChannel() {
        QFETCH(QString, name);
        QFETCH(QString, format);
        FileTree tree;
        // A missing engine shows that the engine road is not taken.
        EngineScope scope(tree.path("no-engine"));
        embedding::Messenger messenger;
        EngineMessengerScope channel(&messenger);
        std::optional<embedding::MethodCall> received;
        messenger.setHandler(EngineRunner::kCompressionChannel,
                             [&](const embedding::MethodCall& call, embedding::MethodResponder responder) {
                                 received = call;
                                 responder.success(kValidReport);
                             });
        const QString input = tree.file(name);
        const CompressionResponse response =
            await(EngineRunner::compress(input, tree.path("out"), 60, CompressionPreset::web, format));
        QCOMPARE(response.success, 1);
        QCOMPARE(response.files[0].file, QStringLiteral("photo.png"));

        QVERIFY(received);
        QCOMPARE(received->method, std::string("compress"));
        // The call carries only input path, output path, quality and format, passed as given; no
        // preset is sent over the channel.
        const embedding::EncodableMap expected{{"inputPath", input.toStdString()},
                                               {"outputPath", tree.path("out").toStdString()},
                                               {"quality", 60},
                                               {"format", format.toStdString()}};
        QVERIFY(received->arguments == expected);
    }

    // Only the error reply has a known text, "code: message"; for the other rows the test checks
    // only the prefix and that something follows it.
    void channelFailuresCarryTheirPrefix_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        // 0 error reply, 1 a number, 2 text that is no JSON, 3 JSON that is no object,
        // 4 a report that does not read, 5 nobody serves the channel.
        QTest::newRow("error reply") << 0 << "DECODE_FAILED: cannot decode";
        QTest::newRow("not a text") << 1 << "";
        QTest::newRow("not JSON") << 2 << "";
        QTest::newRow("not an object") << 3 << "";
        QTest::newRow("no total") << 4 << "";
        QTest::newRow("not served") << 5 << "";
    }
    void channelFailuresCarryTheirPrefix() {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        FileTree tree;
        EngineScope scope(tree.path("no-engine"));
        embedding::Messenger messenger;
        EngineMessengerScope channel(&messenger);
        // Kind 5 registers no handler at all, so the call finds nothing serving the channel.
        if (kind != 5) {
            messenger.setHandler(EngineRunner::kCompressionChannel,
                                 [kind](const embedding::MethodCall&, embedding::MethodResponder responder) {
                                     switch (kind) {
                                     case 0:
                                         responder.error("DECODE_FAILED", "cannot decode");
                                         break;
                                     case 1:
                                         responder.success(7);
                                         break;
                                     case 2:
                                         responder.success("{not json");
                                         break;
                                     case 3:
                                         responder.success("[1]");
                                         break;
                                     default:
                                         // The default reply is JSON with no "total" field, which
                                         // must fail when read as a report.
                                         responder.success(R"({"success":0,"failed":0,"files":[]})");
                                     }
                                 });
        }
        const QString message = failureOf(
            EngineRunner::compress(tree.file("a.heic"), tree.path("out"), 70, CompressionPreset::balanced, "auto"));
        QVERIFY2(message.startsWith("HEIC compression failed: "), qPrintable(message));
        QVERIFY2(message.size() > QStringLiteral("HEIC compression failed: ").size(), qPrintable(message));
        if (!detail.isEmpty()) {
            QCOMPARE(message, "HEIC compression failed: " + detail);
        }
    }

    // The user quits while an engine runs: the application stops and reaps it on the way out.
    void noEngineOutlivesTheApplication() {
        FileTree tree;
        const QString pidFile = tree.path("pid");
        // engineRunChild is a separate program given the hanging fake, an input image and an
        // output folder. It must quit by itself with a normal exit and status 0 within 30 seconds.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FAKE_ENGINE_PID_FILE", pidFile);
        child.setProcessEnvironment(environment);
        child.start(testing::engineRunChild(), {testing::fakeEngine("hang"), testing::writeTestImage(tree.path("a.png")),
                                                tree.folder("out")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = file.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        // Leftover engines are killed here so that a failing run leaves no stray process, and only
        // then is the failure reported.
        const bool running = isRunning(pid);
        if (running) {
            ::kill(pid, SIGKILL);
        }
        QVERIFY2(!running, "the engine still runs after the application quit");
    }

    // The messenger is freed while the scope still names it. compress must then end with the
    // not-open message rather than reach the freed object.
    void aMessengerDestroyedIsNotCalled() {
        FileTree tree;
        EngineScope scope(testing::realEnginePath());
        auto messenger = std::make_unique<embedding::Messenger>();
        EngineMessengerScope channel(messenger.get());
        messenger.reset();
        QCOMPARE(failureOf(EngineRunner::compress(tree.file("a.heic"), tree.path("out"), 70,
                                                  CompressionPreset::balanced, "auto")),
                 QStringLiteral("HEIC compression failed: the host's compression channel is not open"));
    }

    // With no messenger scope the HEIC input fails with the channel prefix, even though a working
    // engine is set.
    void withoutAHostTheChannelRoadFails() {
        FileTree tree;
        EngineScope scope(testing::realEnginePath());
        const QString message = failureOf(
            EngineRunner::compress(tree.file("a.HEIC"), tree.path("out"), 70, CompressionPreset::balanced, "auto"));
        QVERIFY2(message.startsWith("HEIC compression failed: "), qPrintable(message));
    }
};

// The test class is declared in this source file, so its moc output is included at the end.
QTEST_GUILESS_MAIN(EngineRunnerTest)
#include "EngineRunnerTest.moc"
