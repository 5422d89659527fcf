#include "features/compression/services/CompressionService.hpp"

#include "core/async/Tasks.hpp"
#include "core/engine/EngineRunner.hpp"
#include "core/services/AnalyticsService.hpp"
#include "core/services/CrashReportService.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/util/FilePaths.hpp"
#include "core/util/Numbers.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/services/PermissionDeniedException.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::ordered_json;

// What the image steps of one compressImages call share.
struct Run {
    QList<ImageItem> images;
    CompressionService::UpdateCallback onUpdate;
    QString outputFolder;
    CompressionPreset preset;
    int quality;
    QStringList targetFormats;
    CompressionService::Options options;
    QList<ImageItem> results;
    int processed = 0;
    // The inputs of the run as the file system resolves them: a copy never replaces one.
    std::set<fs::path> inputs;
};

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal() : result;
}

QString extensionOfName(const QString& name) {
    return extensionOf(name.toLower()).value_or(QString());
}

// A report entry must name a file below the folder it was written to.
bool staysInside(const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) {
        return false;
    }
    for (const QString& part : relative.split(u'/')) {
        if (part == QStringLiteral("..")) {
            return false;
        }
    }
    return true;
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineError& engineError) {
        return engineError.text();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

Json toJsonList(const QStringList& texts) {
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(text.toStdString());
    }
    return list;
}

void reportSoftFailure(const Run& run, const QString& message, const QStringList& formats,
                       const QString& extension) {
    Json compression = Json::object();
    compression["formats"] = toJsonList(formats);
    compression["preset"] = presetName(run.preset).toStdString();
    compression["quality"] = run.quality;
    compression["fileExtension"] = extension.toStdString();
    Json contexts = Json::object();
    contexts["compression"] = std::move(compression);
    CrashTags tags{{QStringLiteral("compression_stage"), QStringLiteral("engine_soft_failure")}};
    launch(CrashReportService::captureMessage(QStringLiteral("Compression failed: ") + message, std::move(tags),
                                              std::move(contexts)));
    launch(AnalyticsService::logImageCompressionFailed(QStringLiteral("engine_soft_failure"), presetName(run.preset),
                                                       run.quality));
}

void reportException(const Run& run, const std::exception_ptr& error) {
    Json compression = Json::object();
    compression["preset"] = presetName(run.preset).toStdString();
    compression["quality"] = run.quality;
    compression["targetFormats"] = toJsonList(run.targetFormats);
    Json contexts = Json::object();
    contexts["compression"] = std::move(compression);
    CrashTags tags{{QStringLiteral("compression_stage"), QStringLiteral("exception")}};
    launch(CrashReportService::captureException(error, std::move(tags), std::move(contexts)));
    launch(AnalyticsService::logImageCompressionFailed(QStringLiteral("exception"), presetName(run.preset),
                                                       run.quality));
}

// Makes "Sablefin_<index><unique>" with its "output" folder in the system's temporary folder.
QString makeTemporaryFolder(int index) {
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Sablefin_%1XXXXXX").arg(index)));
    if (!dir.isValid()) {
        throw std::runtime_error("Cannot create temporary folder: " + dir.errorString().toStdString());
    }
    dir.setAutoRemove(false);
    if (!QDir(dir.path()).mkdir(QStringLiteral("output"))) {
        throw std::runtime_error("Cannot create folder: " + QDir(dir.path()).filePath("output").toStdString());
    }
    return dir.path();
}

QCoro::Task<void> processImage(std::shared_ptr<Run> run, int index) {
    const ImageItem item = run->images[index];
    try {
        run->onUpdate(index, item.copyWith({.status = CompressionStatus::compressing}));
        co_await yieldToEventLoop();

        const QString temporaryFolder = makeTemporaryFolder(index);
        const QString engineOutput = QDir(temporaryFolder).filePath(QStringLiteral("output"));
        const QString extension = extensionOfName(item.name());
        const QStringList formats = CompressionService::formatsFor(extension, run->targetFormats);

        std::optional<QString> lastError;
        bool anySucceeded = false;
        qint64 smallest = 0;
        QList<FormatResult> formatResults;

        for (const QString& format : formats) {
            QString inputPath = item.path();
            QString outputPath = engineOutput;
            QString formatArgument = format;
            const CompressionResponse response = co_await EngineRunner::compress(
                std::move(inputPath), std::move(outputPath), run->quality, run->preset, std::move(formatArgument));
            if (response.success <= 0 || response.files.isEmpty()) {
                lastError = QStringLiteral("Compression failed for format ") + format;
                continue;
            }
            const FileResult& entry = response.files.first();
            QString destination = run->outputFolder;
            if (run->options.relativePaths) {
                if (const auto it = run->options.relativePaths->constFind(item.path());
                    it != run->options.relativePaths->constEnd()) {
                    destination = QDir(run->outputFolder).filePath(*it);
                }
            }
            if (!staysInside(entry.file)) {
                lastError = QStringLiteral("Failed to save file: the report names a file outside its folder: ") +
                            entry.file;
                continue;
            }
            const QString produced = QDir(engineOutput).filePath(entry.file);
            const QString target = QDir(destination).filePath(entry.file);
            const QString targetFolder = QFileInfo(target).absolutePath();
            if (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder)) {
                throw std::runtime_error("Cannot create folder: " + targetFolder.toStdString());
            }
            if (run->inputs.contains(resolved(toFsPath(target)))) {
                lastError = QStringLiteral("Failed to save file: ") + target +
                            QStringLiteral(" is an input of this run and is not replaced");
                continue;
            }
            std::error_code copyError;
            fs::copy_file(toFsPath(produced), toFsPath(target), fs::copy_options::overwrite_existing, copyError);
            if (copyError) {
                if (copyError == std::errc::permission_denied || copyError == std::errc::operation_not_permitted) {
                    throw PermissionDeniedException();
                }
                lastError = QStringLiteral("Failed to save file: ") + QString::fromStdString(copyError.message());
                continue;
            }
            if (!anySucceeded || entry.compressedBytes < smallest) {
                smallest = entry.compressedBytes;
            }
            anySucceeded = true;
            formatResults.append(FormatResult{extensionOf(entry.file).value_or(QString()).toUpper(),
                                              entry.compressedBytes, entry.originalBytes, entry.sizeIncreased,
                                              entry.alphaWarning});
            if (run->options.onHistoryItem) {
                launch(run->options.onHistoryItem(item, entry, target));
            }
        }

        if (!anySucceeded) {
            const QString message = lastError.value_or(QStringLiteral("Compression failed"));
            const ImageItem failed = item.copyWith({.status = CompressionStatus::failed, .errorMessage = message});
            run->results[index] = failed;
            run->onUpdate(index, failed);
            reportSoftFailure(*run, message, formats, extension);
        } else {
            const int saved = item.sizeInBytes() <= 0 ? 0 : savedPercent(item.sizeInBytes(), smallest);
            const ImageItem completed = item.copyWith({.status = CompressionStatus::completed,
                                                       .compressedSizeInBytes = smallest,
                                                       .savedPercent = saved,
                                                       .formatResults = formatResults});
            run->results[index] = completed;
            run->onUpdate(index, completed);
        }

        if (!QDir(temporaryFolder).removeRecursively()) {
            throw std::runtime_error("Cannot delete temporary folder: " + temporaryFolder.toStdString());
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const ImageItem failed = item.copyWith({.status = CompressionStatus::failed, .errorMessage = errorText(error)});
        run->results[index] = failed;
        try {
            run->onUpdate(index, failed);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
        reportException(*run, error);
    }
    ++run->processed;
    if (run->options.onProgress) {
        run->options.onProgress(run->processed, static_cast<int>(run->images.size()));
    }
}

}  // namespace

QStringList CompressionService::formatsFor(const QString& extension, const QStringList& targetFormats) {
    if (targetFormats == QStringList{QStringLiteral("auto")} && extension == QStringLiteral("png")) {
        return {QStringLiteral("auto"), QStringLiteral("webp"), QStringLiteral("avif")};
    }
    return targetFormats;
}

QCoro::Task<QList<ImageItem>> CompressionService::compressImages(QList<ImageItem> images, UpdateCallback onUpdate,
                                                                 QString outputFolder, CompressionPreset preset,
                                                                 int quality, QStringList targetFormats,
                                                                 Options options) {
    auto run = std::make_shared<Run>();
    run->images = images;
    run->results = std::move(images);
    run->onUpdate = onUpdate ? std::move(onUpdate) : [](int, const ImageItem&) {};
    run->outputFolder = std::move(outputFolder);
    run->preset = preset;
    run->quality = quality;
    run->targetFormats = std::move(targetFormats);
    run->options = std::move(options);
    for (const ImageItem& image : run->images) {
        run->inputs.insert(resolved(toFsPath(image.path())));
    }

    const int count = static_cast<int>(run->images.size());
    for (int first = 0; first < count; first += kGroupSize) {
        std::vector<QCoro::Task<void>> group;
        for (int index = first; index < std::min(count, first + kGroupSize); ++index) {
            group.push_back(processImage(run, index));
        }
        for (QCoro::Task<void>& step : group) {
            co_await std::move(step);
        }
    }
    co_return run->results;
}

QCoro::Task<QString> CompressionService::getDefaultOutputPath() {
    const QString home = qEnvironmentVariable("HOME");
    const QString tail = QStringLiteral("Pictures/Sablefin/Output");
    const QString path = home.isEmpty() ? tail : QDir(home).filePath(tail);
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        throw std::runtime_error("Cannot create folder: " + path.toStdString());
    }
    co_return path;
}

QCoro::Task<bool> CompressionService::ensureOutputDirectoryAccess(ProviderContainer& container) {
    SettingsNotifier& settings = container.get(settingsProvider);
    co_await settings.loaded();
    const QString configured = settings.state().outputFolder();
    if (!configured.isEmpty() && QFileInfo(configured).isDir()) {
        QFile probe(QDir(configured).filePath(QStringLiteral(".test_write_access")));
        bool written = false;
        if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            written = probe.write("test") == 4;
            probe.close();
            written = written && probe.error() == QFileDevice::NoError;
        }
        if (written && probe.remove()) {
            co_return true;
        }
    }
    QString fallback;
    try {
        fallback = co_await getDefaultOutputPath();
    } catch (const std::exception& error) {
        qWarning("Cannot make the default output folder: %s", error.what());
        co_return false;
    }
    settings.setOutputFolder(fallback);
    container.get(lastOutputPathProvider).setState(fallback);
    co_return true;
}

}  // namespace app
