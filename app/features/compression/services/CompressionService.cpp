/*
 * Runs images through the engine once per target format, copies every output into the output
 * folder, and reports each item's progress through callbacks. compressImages builds one shared Run
 * and records the device and inode of every input. It then starts images in groups of kGroupSize
 * and awaits a whole group before starting the next. processImage gives each image its own
 * temporary folder, calls compressOneFormat for each format in turn, keeps the smallest output as
 * the item's size, and turns any exception into a failed item. copyIntoPlace runs on a worker
 * thread and writes through a temporary file and a rename. The remaining functions find or create
 * the output folder.
 */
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

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

using FileIdentity = std::pair<dev_t, ino_t>;

// The file at `path` (or, not following links, the link itself); nullopt when none.
std::optional<FileIdentity> identityOf(const QString& path, bool followLinks) {
    // stat follows symbolic links and lstat describes the link itself; any failure, a missing file
    // included, gives nullopt.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// What the image steps of one compressImages call share.
struct Run {
    QList<ImageItem> images;
    CompressionService::UpdateCallback onUpdate;
    QString outputFolder;
    CompressionPreset preset;
    int quality;
    QStringList targetFormats;
    CompressionService::Options options;
    // Starts as a copy of the inputs, and each step replaces its own index.
    QList<ImageItem> results;
    int processed = 0;
    // The inputs of the run by device and inode: a copy never replaces one.
    std::set<FileIdentity> inputs;
};

QString extensionOfName(const QString& name) {
    return extensionOf(name.toLower()).value_or(QString());
}

// A report entry must name a file below the folder it was written to.
bool staysInside(const QString& relative) {
    // Rejects empty text, absolute paths and any ".." segment: "a/b.webp" passes, "a/../../b.webp"
    // does not. Only '/' separates segments.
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
        // Rethrows to pick the most specific text: the engine's own text, then what(), otherwise a
        // fixed fallback.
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

// Sent when every format of an image failed without an exception; the crash report and the
// analytics event are launched, not awaited.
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

// Unlike soft failures, this reports the run's target formats rather than the formats the image
// actually ran.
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
    // QTemporaryDir replaces the trailing X's with unique characters, and the image index goes
    // before them.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Sablefin_%1XXXXXX").arg(index)));
    if (!dir.isValid()) {
        throw std::runtime_error("Cannot create temporary folder: " + dir.errorString().toStdString());
    }
    // Without this the folder would vanish when `dir` goes out of scope; processImage deletes it
    // after the image is done.
    dir.setAutoRemove(false);
    if (!QDir(dir.path()).mkdir(QStringLiteral("output"))) {
        throw std::runtime_error("Cannot create folder: " + QDir(dir.path()).filePath("output").toStdString());
    }
    return dir.path();
}

// How one format of one image ended: its entry and where its file went, or why not.
struct FormatOutcome {
    // `entry` is set only on success, with `target` the copied file; otherwise `error` holds the
    // text.
    std::optional<FileResult> entry;
    QString target;
    QString error;

    static FormatOutcome failed(QString why) { return FormatOutcome{std::nullopt, QString(), std::move(why)}; }
};

// Copies the engine's output to `target` through a temporary file beside it and a rename,
// so that an interrupted copy never leaves a truncated output and a link at the target
// is replaced, not followed. Refuses a target that is one of the run's inputs. Answers an
// error text, empty on success; a refusal of the folder throws PermissionDeniedException.
// Runs on a worker thread.
QString copyIntoPlace(const QString& produced, const QString& target, const std::set<FileIdentity>& inputs) {
    // Checks both the entry at the target and whatever a link there points to, because the inputs
    // were recorded by following links.
    for (const bool followLinks : {false, true}) {
        if (const std::optional<FileIdentity> existing = identityOf(target, followLinks);
            existing && inputs.contains(*existing)) {
            return QStringLiteral("Failed to save file: ") + target +
                   QStringLiteral(" is an input of this run and is not replaced");
        }
    }
    const QFileInfo targetInfo(target);
    // The temporary file goes in the target's own folder, so the rename below stays on one file
    // system: "/out/a.webp" gives "/out/.a.webp.XXXXXX".
    const QByteArray pattern =
        QFile::encodeName(QDir(targetInfo.absolutePath()).filePath(QStringLiteral(".") + targetInfo.fileName())) +
        ".XXXXXX";
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int code = errno;
        // Permission errors throw PermissionDeniedException, while other failures become an error
        // text.
        if (code == EACCES || code == EPERM || code == EROFS) {
            throw PermissionDeniedException();
        }
        return QStringLiteral("Failed to save file: ") +
               QString::fromStdString(std::error_code(code, std::generic_category()).message());
    }
    ::close(fd);
    const fs::path temporaryPath(temporary.data());
    std::error_code error;
    // Our own new file: overwriting it is safe. The copy takes the output's permissions.
    fs::copy_file(toFsPath(produced), temporaryPath, fs::copy_options::overwrite_existing, error);
    if (!error) {
        // The rename replaces a file or link at the target in one step instead of writing through
        // a link.
        fs::rename(temporaryPath, toFsPath(target), error);
    }
    if (error) {
        std::error_code ignored;
        // The temporary file is removed on any failure; an error from that removal is ignored.
        fs::remove(temporaryPath, ignored);
        if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
            throw PermissionDeniedException();
        }
        return QStringLiteral("Failed to save file: ") + QString::fromStdString(error.message());
    }
    return {};
}

// One target format of one image: the engine run, then the copy into the output folder.
// A failure of this format is an error text; what fails the whole image throws.
QCoro::Task<FormatOutcome> compressOneFormat(std::shared_ptr<Run> run, ImageItem item, QString format,
                                             QString engineOutput) {
    // Copies are moved into the engine call, so `item` and `engineOutput` stay usable afterwards.
    QString inputPath = item.path();
    QString outputPath = engineOutput;
    QString formatArgument = format;
    const CompressionResponse response = co_await EngineRunner::compress(
        std::move(inputPath), std::move(outputPath), run->quality, run->preset, std::move(formatArgument));
    // An unsuccessful response, or one with no files, fails only this format; only the first file
    // of a successful report is used.
    if (response.success <= 0 || response.files.isEmpty()) {
        co_return FormatOutcome::failed(QStringLiteral("Compression failed for format ") + format);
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
        co_return FormatOutcome::failed(
            QStringLiteral("Failed to save file: the report names a file outside its folder: ") + entry.file);
    }
    const QString produced = QDir(engineOutput).filePath(entry.file);
    const QString target = QDir(destination).filePath(entry.file);
    const QString targetFolder = QFileInfo(target).absolutePath();
    // Failing to create the folder throws, which fails the whole image rather than just this
    // format.
    if (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder)) {
        throw std::runtime_error("Cannot create folder: " + targetFolder.toStdString());
    }
    // The lambda captures its own copies, including the input set, so the worker thread never
    // reads the shared Run.
    auto copy = [produced, target, inputs = run->inputs]() { return copyIntoPlace(produced, target, inputs); };
    const QString copyError = co_await runInBackground(std::move(copy));
    if (!copyError.isEmpty()) {
        co_return FormatOutcome::failed(copyError);
    }
    co_return FormatOutcome{entry, target, QString()};
}

QCoro::Task<void> processImage(std::shared_ptr<Run> run, int index) {
    const ImageItem item = run->images[index];
    try {
        // Marks the item as compressing, then gives the event loop a turn before the work starts.
        run->onUpdate(index, item.copyWith({.status = CompressionStatus::compressing}));
        co_await yieldToEventLoop();

        const QString temporaryFolder = makeTemporaryFolder(index);
        const QString engineOutput = QDir(temporaryFolder).filePath(QStringLiteral("output"));
        const QString extension = extensionOfName(item.name());
        const QStringList formats = CompressionService::formatsFor(extension, run->targetFormats);

        std::optional<QString> lastError;
        bool anySucceeded = false;
        // Valid only once anySucceeded is true; the first success sets it whatever its value.
        qint64 smallest = 0;
        QList<FormatResult> formatResults;

        for (const QString& format : formats) {
            const FormatOutcome outcome = co_await compressOneFormat(run, item, format, engineOutput);
            if (!outcome.entry) {
                // Only the latest format's error is kept for the message.
                lastError = outcome.error;
                continue;
            }
            const FileResult& entry = *outcome.entry;
            if (!anySucceeded || entry.compressedBytes < smallest) {
                smallest = entry.compressedBytes;
            }
            anySucceeded = true;
            // The label comes from the output file's extension, so "photo.webp" is shown as "WEBP"
            // even under the "auto" target.
            formatResults.append(FormatResult{extensionOf(entry.file).value_or(QString()).toUpper(),
                                              entry.compressedBytes, entry.originalBytes, entry.sizeIncreased,
                                              entry.alphaWarning});
            // Called once per copied file and launched without waiting.
            if (run->options.onHistoryItem) {
                launch(run->options.onHistoryItem(item, entry, outcome.target));
            }
        }

        // Every format failed without throwing: the item fails with the last error and is reported
        // as a soft failure.
        if (!anySucceeded) {
            const QString message = lastError.value_or(QStringLiteral("Compression failed"));
            const ImageItem failed = item.copyWith({.status = CompressionStatus::failed, .errorMessage = message});
            run->results[index] = failed;
            run->onUpdate(index, failed);
            reportSoftFailure(*run, message, formats, extension);
        } else {
            // An original size of zero or less gives 0 percent instead of calling savedPercent.
            const int saved = item.sizeInBytes() <= 0 ? 0 : savedPercent(item.sizeInBytes(), smallest);
            const ImageItem completed = item.copyWith({.status = CompressionStatus::completed,
                                                       .compressedSizeInBytes = smallest,
                                                       .savedPercent = saved,
                                                       .formatResults = formatResults});
            run->results[index] = completed;
            run->onUpdate(index, completed);
        }

        // Removal runs on a worker after the result is recorded. If it fails, the throw lands in
        // the catch below, which replaces the completed result with a failed one.
        auto removal = [temporaryFolder]() { return QDir(temporaryFolder).removeRecursively(); };
        if (!co_await runInBackground(std::move(removal))) {
            throw std::runtime_error("Cannot delete temporary folder: " + temporaryFolder.toStdString());
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const ImageItem failed = item.copyWith({.status = CompressionStatus::failed, .errorMessage = errorText(error)});
        run->results[index] = failed;
        // Guarded because an exception from the callback here would otherwise escape the catch
        // block.
        try {
            run->onUpdate(index, failed);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
        reportException(*run, error);
    }
    // Counted for every image whatever its outcome, so onProgress ends at processed == total.
    ++run->processed;
    if (run->options.onProgress) {
        run->options.onProgress(run->processed, static_cast<int>(run->images.size()));
    }
}

}  // namespace

QStringList CompressionService::formatsFor(const QString& extension, const QStringList& targetFormats) {
    // Only the single target "auto" together with a lower-case "png" expands; ["auto","webp"] or a
    // "jpg" input returns the targets unchanged.
    if (targetFormats == QStringList{QStringLiteral("auto")} && extension == QStringLiteral("png")) {
        return {QStringLiteral("auto"), QStringLiteral("webp"), QStringLiteral("avif")};
    }
    return targetFormats;
}

QCoro::Task<QList<ImageItem>> CompressionService::compressImages(QList<ImageItem> images, UpdateCallback onUpdate,
                                                                 QString outputFolder, CompressionPreset preset,
                                                                 int quality, QStringList targetFormats,
                                                                 Options options) {
    // Shared because every processImage step keeps the Run alive across its suspensions.
    auto run = std::make_shared<Run>();
    run->images = images;
    run->results = std::move(images);
    // A null callback becomes a no-op so that the steps can call it unconditionally.
    run->onUpdate = onUpdate ? std::move(onUpdate) : [](int, const ImageItem&) {};
    run->outputFolder = std::move(outputFolder);
    run->preset = preset;
    run->quality = quality;
    run->targetFormats = std::move(targetFormats);
    run->options = std::move(options);
    // Inputs are recorded by following links before any copy starts; paths that cannot be read are
    // left out.
    for (const ImageItem& image : run->images) {
        if (const std::optional<FileIdentity> input = identityOf(image.path(), true)) {
            run->inputs.insert(*input);
        }
    }

    const int count = static_cast<int>(run->images.size());
    // With 12 images the groups are 0–4, 5–9 and 10–11; all tasks of a group are created before
    // any is awaited, and the next group waits for all of them.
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
    // Without HOME the path is relative to the working folder.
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
    // The folder is kept only if a 4-byte test file opens, is fully written, closes without error
    // and is removed again.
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
        // On failure the error is logged and the stored settings stay unchanged.
        fallback = co_await getDefaultOutputPath();
    } catch (const std::exception& error) {
        qWarning("Cannot make the default output folder: %s", error.what());
        co_return false;
    }
    // The fallback becomes both the configured output folder and the last output path.
    settings.setOutputFolder(fallback);
    container.get(lastOutputPathProvider).setState(fallback);
    co_return true;
}

}  // namespace app
