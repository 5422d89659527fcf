/*
 * Serves the compression channel: each `compress` call is queued on a thread pool, where a worker
 * at lowered priority decodes the input, encodes it into the requested format, writes the result
 * into the output folder and replies with a compact JSON report. Missing arguments, an unusable
 * output folder or an input that cannot be decoded give error replies. A failed encode or write,
 * and any exception, give the fixed kFailureReport value. The pool is sized at construction, and
 * the destructor waits for all queued work.
 */
#include "CompressionHandler.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodReply;

// Sent as a success reply carrying the report text, so the caller sees a failed file rather than a
// channel error.
MethodReply failureReport() {
    return MethodReply::success(std::string(CompressionHandler::kFailureReport));
}

// Null when the argument is absent or holds another type, so a wrong type counts as missing.
template <typename T>
const T* argumentOf(const MethodCall& call, const char* name) {
    const EncodableValue* value = call.argument(name);
    return value == nullptr ? nullptr : value->getIf<T>();
}

// encodeName gives the 8-bit file-name bytes that the file system calls expect.
std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// True only when both paths stat and share device and inode, so a link or another spelling of the
// same file is caught; a missing output gives false.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The input's bytes, mapped when the file allows it; empty when it cannot be read.
class InputBytes {
public:
    // The QFile stays a member because the mapped bytes stay valid only while the file is open,
    // and fromRawData does not copy them.
    explicit InputBytes(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly)) {
            return;
        }
        const qint64 size = m_file.size();
        // An empty file is not mapped; a failed map falls back to readAll. If open fails, bytes
        // stay empty.
        if (uchar* mapped = size > 0 ? m_file.map(0, size) : nullptr) {
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(size));
        } else {
            m_bytes = m_file.readAll();
        }
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_bytes;
};

// Written under a temporary name beside the target and renamed over it, so that no reader
// ever sees half a file.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    // commit does the rename; a failed write leaves the target untouched.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

MethodReply compress(const MethodCall& call) {
    const auto* inputArgument = argumentOf<std::string>(call, "inputPath");
    const auto* outputArgument = argumentOf<std::string>(call, "outputPath");
    const auto* qualityArgument = argumentOf<std::int64_t>(call, "quality");
    const auto* formatArgument = argumentOf<std::string>(call, "format");
    if (inputArgument == nullptr || outputArgument == nullptr || qualityArgument == nullptr ||
        formatArgument == nullptr) {
        return MethodReply::error("INVALID_ARGS", "Missing required arguments");
    }
    const QString inputPath = QString::fromStdString(*inputArgument);
    const QString outputFolder = QString::fromStdString(*outputArgument);

    std::error_code folderError;
    // A path that exists but is not a folder, where is_directory itself reports no error, is
    // turned into not_a_directory.
    std::filesystem::create_directories(fileSystemPath(outputFolder), folderError);
    if (!folderError && !std::filesystem::is_directory(fileSystemPath(outputFolder), folderError) && !folderError) {
        folderError = std::make_error_code(std::errc::not_a_directory);
    }
    if (folderError) {
        return MethodReply::error("IO_ERROR", "Cannot create output directory", folderError.message());
    }

    const InputBytes input(inputPath);
    std::optional<DecodedImage> decoded = decodeImage(input.bytes());
    if (!decoded) {
        return MethodReply::error("DECODE_ERROR", "Could not decode input image", *inputArgument);
    }
    // Clamped at 0, so the size figures and the percentage never use a negative size.
    const qint64 originalBytes = std::max<qint64>(QFileInfo(inputPath).size(), 0);

    const CompressionHandler::Target target = CompressionHandler::targetFor(QString::fromStdString(*formatArgument));
    const QString outputName = CompressionHandler::outputNameFor(inputPath, target.extension);
    const QString outputPath = outputFolder + QLatin1Char('/') + outputName;
    const double quality = CompressionHandler::clampedQuality(*qualityArgument);

    // The kind is read before reset, because reset frees the decoded pixels before the write.
    const ImageKind inputKind = decoded->kind;
    std::optional<QByteArray> encoded = encodeImage(decoded->image, target.kind, quality);
    decoded.reset();
    if (!encoded) {
        return failureReport();
    }

    // A larger output gives way to the input's own bytes, but only where they are of the
    // kind the output's name promises.
    const bool larger = originalBytes < encoded->size();
    const bool keepInput = larger && inputKind == target.kind;
    // When the output is the input itself and keepInput holds, nothing is written, since the file
    // already holds those bytes.
    const bool intoInput = sameFile(inputPath, outputPath);
    if (intoInput && !keepInput) {
        // The input is never replaced.
        return failureReport();
    }
    if (!intoInput && !writeWhole(outputPath, keepInput ? input.bytes() : *encoded)) {
        return failureReport();
    }
    const qint64 compressedBytes = keepInput ? originalBytes : encoded->size();
    const bool sizeIncreased = larger && !keepInput;
    qint64 savedPercent = 0;
    // Example: 1000 bytes down to 333 gives 66.7, cut to 66; any output that is not smaller
    // reports 0.
    if (originalBytes > 0 && compressedBytes < originalBytes) {
        savedPercent = static_cast<qint64>(
            std::trunc(static_cast<double>(originalBytes - compressedBytes) / static_cast<double>(originalBytes) * 100.0));
    }

    // The kb fields use integer division, so 1023 bytes reports 0 kb.
    const QJsonObject file{
        {QStringLiteral("file"), outputName},
        {QStringLiteral("original_bytes"), originalBytes},
        {QStringLiteral("compressed_bytes"), compressedBytes},
        {QStringLiteral("original_kb"), originalBytes / 1024},
        {QStringLiteral("compressed_kb"), compressedBytes / 1024},
        {QStringLiteral("saved_percent"), savedPercent},
        {QStringLiteral("size_increased"), sizeIncreased},
        {QStringLiteral("alpha_warning"), false},
    };
    const QJsonObject report{
        {QStringLiteral("total"), 1},
        {QStringLiteral("success"), 1},
        {QStringLiteral("failed"), 0},
        {QStringLiteral("files"), QJsonArray{file}},
    };
    return MethodReply::success(QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString());
}

}  // namespace

CompressionHandler::CompressionHandler() {
    // With idealThreadCount at 2, the pool still gets 5 threads.
    m_pool.setMaxThreadCount(std::max(kMinimumThreads, QThread::idealThreadCount()));
    raiseImageAllocationLimit();
}

CompressionHandler::~CompressionHandler() {
    // Blocks until every queued and running task is done; each task holds copies of its call and
    // responder.
    m_pool.waitForDone();
}

void CompressionHandler::handle(const embedding::MethodCall& call, embedding::MethodResponder responder) {
    // call and responder are captured by copy, so the task does not depend on the caller's objects
    // once handle returns.
    m_pool.start([call, responder]() {
        lowerThisThreadsPriority();
        responder.reply(compressImage(call));
    });
}

void CompressionHandler::lowerThisThreadsPriority() {
    // Below the main thread, so that the window stays responsive while encoders keep every
    // processor busy; the threads an encoder starts from here inherit it.
    thread_local const bool lowered = [] {
        // On Linux, PRIO_PROCESS with a thread id changes only that thread; thread_local runs this
        // once per pool thread.
        return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNiceness) == 0;
    }();
    (void)lowered;
}

embedding::MethodReply CompressionHandler::compressImage(const embedding::MethodCall& call) {
    // No call ends in an exception: anything thrown (memory, mostly) fails the file.
    try {
        return compress(call);
    } catch (...) {
        return failureReport();
    }
}

CompressionHandler::Target CompressionHandler::targetFor(const QString& format) {
    // Case-insensitive, so "JPG" and "jpeg" both give the extension "jpeg".
    const QString lower = format.toLower();
    if (lower == QStringLiteral("jpeg") || lower == QStringLiteral("jpg")) {
        return {ImageKind::Jpeg, QStringLiteral("jpeg"), true};
    }
    if (lower == QStringLiteral("webp")) {
        return {ImageKind::Webp, QStringLiteral("webp"), true};
    }
    if (lower == QStringLiteral("avif")) {
        return {ImageKind::Avif, QStringLiteral("avif"), true};
    }
    if (lower == QStringLiteral("heic")) {
        return {ImageKind::Heic, QStringLiteral("heic"), true};
    }
    // Any other name, including an empty one, gives PNG, marked not lossy.
    return {ImageKind::Png, QStringLiteral("png"), false};
}

double CompressionHandler::clampedQuality(std::int64_t quality) {
    // Example: 80 gives 0.8, 150 gives 1.0, and 0 or any negative value gives 0.01.
    return std::max(std::min(static_cast<double>(quality) / 100.0, 1.0), 0.01);
}

QString CompressionHandler::outputNameFor(const QString& inputPath, const QString& extension) {
    // Only a dot after the first character counts: "a.b.png" gives "a.b.webp", ".png" gives
    // ".png.webp", and "x" gives "x.webp".
    QString name = QFileInfo(inputPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        name.truncate(dot);
    }
    return name + QLatin1Char('.') + extension;
}

void openCompressionChannel(embedding::Messenger& messenger, CompressionHandler& handler) {
    // The handler is captured by reference, so it must outlive this registration on the messenger.
    messenger.setHandler(CompressionHandler::kChannel,
                         [&handler](const embedding::MethodCall& call, embedding::MethodResponder responder) {
                             if (call.method == "compress") {
                                 handler.handle(call, std::move(responder));
                             } else {
                                 responder.notImplemented();
                             }
                         });
}

}  // namespace host
