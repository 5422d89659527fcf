/*
 * Runs one compression either through the host's compression channel, for HEIC input or output, or
 * by starting the engine program, and turns the JSON report into a CompressionResponse. Both paths
 * throw EngineError on failure, with a message naming the stage that failed. The engine path finds
 * the program, starts it under a shared owner object, awaits its end or the time limit through
 * waitForEnd, reads its output, and then hands it to release for deletion. The messenger and the
 * two test overrides are process-wide statics read anew on each call.
 */
#include "core/engine/EngineRunner.hpp"

#include "embedding/Messenger.hpp"
#include "embedding/MethodChannel.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <utility>

namespace app {
namespace {

// Guarded: a messenger destroyed before the runner is told reads as none.
QPointer<embedding::Messenger>& messenger() {
    // QPointer clears itself when the messenger is destroyed.
    static QPointer<embedding::Messenger> current;
    return current;
}
std::optional<QString> s_enginePathForTesting;
std::optional<std::chrono::milliseconds> s_timeLimitForTesting;

const QString kTimedOut = QStringLiteral("Compression timed out after 30 seconds");

[[noreturn]] void failChannel(const QString& why) {
    throw EngineError(QStringLiteral("HEIC compression failed: ") + why);
}

// A reply with error code C and message M reads "C: M"; with an empty message it reads just "C".
QString describeReply(const embedding::MethodReply& reply) {
    if (reply.isNotImplemented()) {
        return QStringLiteral("the host does not serve the compression channel");
    }
    QString text = QString::fromStdString(reply.errorCode());
    if (!reply.errorMessage().empty()) {
        text += QStringLiteral(": ") + QString::fromStdString(reply.errorMessage());
    }
    return text;
}

// Reads a report text; the caller puts its own prefix before what goes wrong.
CompressionResponse readReport(const std::string& text) {
    // parse throws nlohmann's parse_error, a std::exception, on malformed text; both callers catch
    // std::exception and put their own prefix before it.
    const nlohmann::json json = nlohmann::json::parse(text);
    if (!json.is_object()) {
        throw std::invalid_argument("the report is not a JSON object");
    }
    return CompressionResponse::fromJson(json);
}

// Owns every engine process while it exists. It is a child of the application object, so
// at quit every engine still running is stopped, and reaped by QProcess's destructor.
QObject* processOwner() {
    static QPointer<QObject> owner;
    // Created on first use, and again whenever the QPointer has gone null because the owner was
    // destroyed.
    if (!owner) {
        QCoreApplication* application = QCoreApplication::instance();
        owner = new QObject(application);
        // The owner is the context, so the connection goes away with it; kill ends each engine
        // still running before teardown reaps it.
        QObject::connect(application, &QCoreApplication::aboutToQuit, owner, [] {
            for (QProcess* process : owner->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
                process->kill();
            }
        });
    }
    return owner;
}

// Keeps a process that is still running alive until it has ended, then deletes it; one
// that has ended already goes at once.
void release(QProcess* process) {
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // finished also follows a kill, so a process stopped after a timeout still gets deleted.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // A process that failed to start never emits finished, so it is deleted here; for other
        // errors only once it is no longer running.
        if (error == QProcess::FailedToStart || process->state() == QProcess::NotRunning) {
            process->deleteLater();
        }
    });
}

enum class ProcessEnd { finished, failedToStart, timedOut };

// Suspends until the process has ended, could not start, or `limit` has passed since the
// call. Resumes from the event loop, never inside one of the process's signals, so the
// process may be deleted right after.
auto waitForEnd(QProcess* process, std::chrono::milliseconds limit) {
    struct Awaiter {
        QProcess* process;
        std::chrono::milliseconds limit;
        // Stays timedOut unless the finished signal or a failed start concludes first.
        ProcessEnd end = ProcessEnd::timedOut;
        // Set by the first of the three events; later ones return at once, so the coroutine is
        // resumed once only.
        bool concluded = false;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) {
            // Context of the two connections and the timer; deleting it disconnects them all, so
            // nothing concludes again after the first end.
            auto* context = new QObject();
            auto conclude = [this, context, waiting](ProcessEnd how) {
                if (concluded) {
                    return;
                }
                concluded = true;
                end = how;
                context->deleteLater();
                // Queued on the application object, so the coroutine resumes from the event loop
                // after the concluding signal handler has returned.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [waiting]() { waiting.resume(); }, Qt::QueuedConnection);
            };
            QObject::connect(process, &QProcess::finished, context, [conclude]() { conclude(ProcessEnd::finished); });
            QObject::connect(process, &QProcess::errorOccurred, context, [conclude](QProcess::ProcessError error) {
                // Other errors, such as a crash, are not an end here; finished or the timer still
                // follows.
                if (error == QProcess::FailedToStart) {
                    conclude(ProcessEnd::failedToStart);
                }
            });
            // Counts from the moment of suspension, for example kTimeLimit's 30'000 ms.
            QTimer::singleShot(limit, context, [conclude]() { conclude(ProcessEnd::timedOut); });
        }
        ProcessEnd await_resume() const noexcept { return end; }
    };
    return Awaiter{process, limit};
}

}  // namespace

QString EngineRunner::enginePath() {
    if (s_enginePathForTesting) {
        return *s_enginePathForTesting;
    }
    // The executable's folder as the system resolved it (links followed), not argv[0].
    return enginePathIn(QCoreApplication::applicationDirPath(), QDir::currentPath());
}

QString EngineRunner::enginePathIn(const QString& executableFolder, const QString& workingFolder) {
    const QString& ownFolder = executableFolder;
    const QDir working(workingFolder);
    // For an executable folder /opt/app/bin the order is /opt/app/bin/engine,
    // /opt/app/Resources/engine, then the working folder's engine/engine_x86_64 and engine/engine.
    const QStringList candidates{
        QDir(ownFolder).filePath(QStringLiteral("engine")),
        QDir(ownFolder).filePath(QStringLiteral("../Resources/engine")),
        working.filePath(QStringLiteral("engine/engine_x86_64")),
        working.filePath(QStringLiteral("engine/engine")),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    // Returned even though it does not exist; compressWithEngine then fails with "Engine binary
    // not found at:" and this path.
    return candidates[2];
}

QStringList EngineRunner::engineArguments(const QString& inputPath, const QString& outputPath, int quality,
                                          CompressionPreset preset, const QString& format) {
    // Quality 80, preset max and format webp give: compress --input <in> --output <out> --quality
    // 80 --preset max --format webp.
    return {QStringLiteral("compress"),
            QStringLiteral("--input"),
            inputPath,
            QStringLiteral("--output"),
            outputPath,
            QStringLiteral("--quality"),
            QString::number(quality),
            QStringLiteral("--preset"),
            presetName(preset),
            QStringLiteral("--format"),
            format};
}

embedding::Messenger* EngineRunner::setMessenger(embedding::Messenger* target) {
    // Read through the QPointer, so a previous messenger destroyed since comes back as null.
    embedding::Messenger* previous = messenger();
    messenger() = target;
    return previous;
}

std::optional<QString> EngineRunner::setEnginePathForTesting(std::optional<QString> path) {
    return std::exchange(s_enginePathForTesting, std::move(path));
}

std::optional<std::chrono::milliseconds> EngineRunner::setTimeLimitForTesting(
    std::optional<std::chrono::milliseconds> limit) {
    return std::exchange(s_timeLimitForTesting, limit);
}

QCoro::Task<CompressionResponse> EngineRunner::compress(QString inputPath, QString outputPath, int quality,
                                                        CompressionPreset preset, QString format) {
    // Compared in lower case, so "photo.HEIC" or the format "Heic" both go through the channel,
    // which is not given the preset.
    if (inputPath.toLower().endsWith(QStringLiteral(".heic")) || format.toLower() == QStringLiteral("heic")) {
        co_return co_await compressThroughChannel(std::move(inputPath), std::move(outputPath), quality,
                                                  std::move(format));
    }
    co_return co_await compressWithEngine(std::move(inputPath), std::move(outputPath), quality, preset,
                                          std::move(format));
}

QCoro::Task<CompressionResponse> EngineRunner::compressThroughChannel(QString inputPath, QString outputPath,
                                                                      int quality, QString format) {
    embedding::Messenger* target = messenger();
    if (target == nullptr) {
        failChannel(QStringLiteral("the host's compression channel is not open"));
    }
    embedding::MethodChannel channel(*target, kCompressionChannel);
    embedding::EncodableMap arguments;
    arguments["inputPath"] = inputPath.toStdString();
    arguments["outputPath"] = outputPath.toStdString();
    arguments["quality"] = quality;
    arguments["format"] = format.toStdString();
    std::string method = "compress";
    const embedding::MethodReply reply = co_await channel.call(std::move(method), std::move(arguments));
    // Every non-success reply, including one the host does not implement, becomes an EngineError
    // through describeReply.
    if (!reply.isSuccess()) {
        failChannel(describeReply(reply));
    }
    // The report must come back as JSON text in a string value; a reply of any other type fails.
    const std::string* text = reply.value().getIf<std::string>();
    if (text == nullptr) {
        failChannel(QStringLiteral("the reply is not a text"));
    }
    try {
        // Parse and key errors of readReport come back as EngineError with the HEIC prefix.
        co_return readReport(*text);
    } catch (const std::exception& error) {
        failChannel(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<CompressionResponse> EngineRunner::compressWithEngine(QString inputPath, QString outputPath, int quality,
                                                                  CompressionPreset preset, QString format) {
    const QString program = enginePath();
    // Checked before anything is started, so a missing engine never reaches QProcess.
    if (!QFileInfo(program).isFile()) {
        throw EngineError(QStringLiteral("Engine binary not found at: ") + program +
                          QStringLiteral("\nPlease ensure the engine is built and in the correct location."));
    }
    // The test override, when set, takes the place of kTimeLimit.
    const std::chrono::milliseconds limit = s_timeLimitForTesting.value_or(kTimeLimit);

    // Started directly, no shell; environment and working folder are inherited.
    auto* process = new QProcess(processOwner());
    process->setProgram(program);
    process->setArguments(engineArguments(inputPath, outputPath, quality, preset, format));
    // ReadOnly: nothing is written to the engine's standard input; its output channels are read
    // after it has ended.
    process->start(QIODevice::ReadOnly);
    // A start that fails at once leaves the state NotRunning, so the wait is skipped and end stays
    // failedToStart.
    ProcessEnd end = ProcessEnd::failedToStart;
    if (process->state() != QProcess::NotRunning) {
        end = co_await waitForEnd(process, limit);
    }
    if (end == ProcessEnd::timedOut) {
        // A run past the limit is stopped: nobody reads what it would still write.
        process->kill();
        release(process);
        throw EngineError(kTimedOut);
    }
    if (end == ProcessEnd::failedToStart) {
        // Read before release, which may delete the process at once.
        const QString reason = process->errorString();
        release(process);
        throw EngineError(QStringLiteral("Compression failed: the engine could not be started (") + reason +
                          QStringLiteral(")"));
    }

    // Every read happens before release, whose deletion would discard QProcess's buffers.
    const QString standardError = QString::fromLocal8Bit(process->readAllStandardError());
    const QByteArray standardOutput = process->readAllStandardOutput();
    const QProcess::ExitStatus exitStatus = process->exitStatus();
    const int exitCode = process->exitCode();
    release(process);

    // Checked before the exit code, since a crash exit has no meaningful exit code.
    if (exitStatus == QProcess::CrashExit) {
        throw EngineError(QStringLiteral("Compression failed: ") +
                          (standardError.isEmpty() ? QStringLiteral("the engine ended abnormally (killed by a signal)")
                                                   : standardError));
    }
    // An exit code of 2 with nothing on standard error gives just "Compression failed: ".
    if (exitCode != 0) {
        throw EngineError(QStringLiteral("Compression failed: ") + standardError);
    }
    try {
        // Standard output is decoded with the local 8-bit encoding and re-encoded as UTF-8 for the
        // JSON parser.
        co_return readReport(QString::fromLocal8Bit(standardOutput).toStdString());
    } catch (const std::exception& error) {
        throw EngineError(QStringLiteral("Failed to parse engine response: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace app
