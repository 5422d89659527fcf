/*
 * Models one entry of the compression list, an image file or a folder of further entries, as a
 * value: the factories read a file's size or sum a folder's children, copyWith returns an altered
 * copy, and a folder's totals and status are recomputed recursively from its children on each
 * call. Image and JPEG checks go by the lower-cased extension of the name.
 */
#include "features/compression/models/ImageItem.hpp"

#include "core/util/FilePaths.hpp"
#include "core/util/Numbers.hpp"

#include <QStringList>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace app {
namespace {

// Lower-cases before taking the extension, so case never matters in the comparisons below.
std::optional<QString> lowerExtension(const QString& text) {
    return extensionOf(text.toLower());
}

QString lastSegment(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// Skips empty pieces, so "a/b/" still yields "b"; an empty path or "/" yields an empty name.
QString lastNonEmptySegment(const QString& path) {
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

}  // namespace

bool hasImageExtension(const QString& nameOrPath) {
    static const QStringList kAccepted = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("webp"), QStringLiteral("avif")};
    const auto extension = lowerExtension(nameOrPath);
    return extension && kAccepted.contains(*extension);
}

ImageItem::ImageItem(QString path, QString name, qint64 sizeInBytes, CompressionStatus status,
                     std::optional<qint64> compressedSizeInBytes, std::optional<int> savedPercent,
                     std::optional<QString> errorMessage, bool isFolder, QList<ImageItem> children,
                     QList<FormatResult> formatResults)
    : m_path(std::move(path)),
      m_name(std::move(name)),
      m_sizeInBytes(sizeInBytes),
      m_status(status),
      m_compressedSizeInBytes(compressedSizeInBytes),
      m_savedPercent(savedPercent),
      m_errorMessage(std::move(errorMessage)),
      m_isFolder(isFolder),
      m_children(std::move(children)),
      m_formatResults(std::move(formatResults)) {}

ImageItem ImageItem::fromFile(const QString& path) {
    std::error_code error;
    // The non-throwing overload reports a missing file or a non-regular file through error instead
    // of throwing.
    const auto size = std::filesystem::file_size(toFsPath(path), error);
    if (error) {
        throw std::runtime_error(
            QStringLiteral("Cannot read the size of %1: %2").arg(path, QString::fromStdString(error.message())).toStdString());
    }
    return ImageItem(path, lastSegment(path), static_cast<qint64>(size));
}

ImageItem ImageItem::fromFolder(const QString& path, QList<ImageItem> children) {
    qint64 total = 0;
    // Sums the direct children's stored sizes once, at creation; totalSizeInBytes recomputes from
    // the tree later.
    for (const ImageItem& child : children) {
        total += child.sizeInBytes();
    }
    return ImageItem(path, lastNonEmptySegment(path), total, CompressionStatus::pending, std::nullopt, std::nullopt,
                     std::nullopt, true, std::move(children));
}

// A field is replaced only when its change is set, so this cannot reset an optional to empty;
// path, name, size and the folder flag never change.
ImageItem ImageItem::copyWith(const ImageItemChanges& changes) const {
    ImageItem copy = *this;
    if (changes.status) {
        copy.m_status = *changes.status;
    }
    if (changes.compressedSizeInBytes) {
        copy.m_compressedSizeInBytes = changes.compressedSizeInBytes;
    }
    if (changes.savedPercent) {
        copy.m_savedPercent = changes.savedPercent;
    }
    if (changes.errorMessage) {
        copy.m_errorMessage = changes.errorMessage;
    }
    if (changes.children) {
        copy.m_children = *changes.children;
    }
    if (changes.formatResults) {
        copy.m_formatResults = *changes.formatResults;
    }
    return copy;
}

// Ignores a folder's stored size and adds up the leaves, so it reflects children replaced through
// copyWith.
qint64 ImageItem::totalSizeInBytes() const {
    if (!m_isFolder) {
        return m_sizeInBytes;
    }
    qint64 total = 0;
    for (const ImageItem& child : m_children) {
        total += child.totalSizeInBytes();
    }
    return total;
}

// Counts only children with a compressed size and stays nullopt if none has one; children of 100
// bytes, none and 40 bytes give 140.
std::optional<qint64> ImageItem::totalCompressedSizeInBytes() const {
    if (!m_isFolder) {
        return m_compressedSizeInBytes;
    }
    std::optional<qint64> total;
    for (const ImageItem& child : m_children) {
        if (const auto size = child.totalCompressedSizeInBytes()) {
            total = total.value_or(0) + *size;
        }
    }
    return total;
}

QString ImageItem::sizeFormatted() const {
    return formatBytes(totalSizeInBytes());
}

QString ImageItem::compressedSizeFormatted() const {
    const auto total = totalCompressedSizeInBytes();
    // A dash stands for no compressed size anywhere below.
    return total ? formatBytes(*total) : QStringLiteral("-");
}

// Folders are never images, whatever their name.
bool ImageItem::isImage() const {
    return !m_isFolder && hasImageExtension(m_name);
}

bool ImageItem::isJpeg() const {
    if (m_isFolder) {
        return false;
    }
    const auto extension = lowerExtension(m_name);
    return extension && (*extension == QLatin1String("jpg") || *extension == QLatin1String("jpeg"));
}

// Folder status by precedence: any compressing descendant wins at once; then all pending gives
// pending; then all finished gives failed if any failed, else completed; any other mix counts as
// compressing.
CompressionStatus ImageItem::computedStatus() const {
    if (!m_isFolder) {
        return m_status;
    }
    if (m_children.isEmpty()) {
        // With no children nothing is pending, so an empty folder counts as completed.
        return CompressionStatus::completed;
    }
    bool allPending = true;
    bool allDone = true;
    bool anyFailed = false;
    for (const ImageItem& child : m_children) {
        const CompressionStatus status = child.computedStatus();
        if (status == CompressionStatus::compressing) {
            return CompressionStatus::compressing;
        }
        allPending = allPending && status == CompressionStatus::pending;
        allDone = allDone && (status == CompressionStatus::completed || status == CompressionStatus::failed);
        anyFailed = anyFailed || status == CompressionStatus::failed;
    }
    if (allPending) {
        return CompressionStatus::pending;
    }
    if (allDone) {
        return anyFailed ? CompressionStatus::failed : CompressionStatus::completed;
    }
    // Example: one pending and one completed child give compressing, since only part of the folder
    // is done.
    return CompressionStatus::compressing;
}

}  // namespace app
