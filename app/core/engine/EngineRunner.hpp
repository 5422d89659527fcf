#pragma once

#include "core/engine/CompressionResponse.hpp"
#include "core/engine/EngineError.hpp"
#include "core/engine/CompressionPreset.hpp"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace embedding {
class Messenger;
}

namespace app {

/// Runs one compression: one input into one target format below one output folder,
/// through the `engine` program, or for HEIC through the host's compression channel.
/// Keeps no state of its own beyond the test seams.
class EngineRunner {
public:
    EngineRunner() = delete;

    static constexpr const char* kCompressionChannel = "com.orrindale.sablefin/compression";
    static constexpr std::chrono::milliseconds kTimeLimit{30'000};

    /// Compresses `inputPath` into the folder `outputPath`. Throws EngineError with the
    /// message of the failure; a report with nothing written is a result, not a failure.
    /// An engine still running when the application quits is stopped and reaped.
    static QCoro::Task<CompressionResponse> compress(QString inputPath, QString outputPath, int quality,
                                                     CompressionPreset preset, QString format);

    /// Where the engine is: beside the running executable, in the bundle's resources, or
    /// below the working folder; looked up anew on every call.
    static QString enginePath();
    /// The look-up of enginePath from the given folders: the first candidate that is a
    /// file, else the working folder's engine/engine_x86_64.
    static QString enginePathIn(const QString& executableFolder, const QString& workingFolder);

    /// The 11 arguments of one engine run, in order.
    static QStringList engineArguments(const QString& inputPath, const QString& outputPath, int quality,
                                       CompressionPreset preset, const QString& format);

    /// The messenger on which the host serves the compression channel; null (the start)
    /// or a messenger destroyed since makes every HEIC call fail. Returns the one it
    /// replaces (null when that one is gone).
    static embedding::Messenger* setMessenger(embedding::Messenger* messenger);

    /// Test seams: a program used in place of the looked-up engine, and a shorter limit.
    /// Each returns the value it replaces.
    static std::optional<QString> setEnginePathForTesting(std::optional<QString> path);
    static std::optional<std::chrono::milliseconds> setTimeLimitForTesting(
        std::optional<std::chrono::milliseconds> limit);

private:
    static QCoro::Task<CompressionResponse> compressThroughChannel(QString inputPath, QString outputPath,
                                                                   int quality, QString format);
    static QCoro::Task<CompressionResponse> compressWithEngine(QString inputPath, QString outputPath, int quality,
                                                               CompressionPreset preset, QString format);
};

}  // namespace app
