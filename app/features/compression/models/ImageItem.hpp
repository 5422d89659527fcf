#pragma once

#include "features/compression/models/CompressionStatus.hpp"
#include "features/compression/models/FormatResult.hpp"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace app {

struct ImageItemChanges;

/// One queue entry, a file or a folder; immutable (changes make a new item).
class ImageItem {
public:
    /// Item for one file, its size read now; throws std::runtime_error when the size
    /// cannot be read.
    static ImageItem fromFile(const QString& path);
    /// Folder item holding `children`; its size is their sum at this moment.
    static ImageItem fromFolder(const QString& path, QList<ImageItem> children);

    ImageItem(QString path, QString name, qint64 sizeInBytes, CompressionStatus status = CompressionStatus::pending,
              std::optional<qint64> compressedSizeInBytes = std::nullopt, std::optional<int> savedPercent = std::nullopt,
              std::optional<QString> errorMessage = std::nullopt, bool isFolder = false, QList<ImageItem> children = {},
              QList<FormatResult> formatResults = {});

    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }
    qint64 sizeInBytes() const { return m_sizeInBytes; }
    CompressionStatus status() const { return m_status; }
    const std::optional<qint64>& compressedSizeInBytes() const { return m_compressedSizeInBytes; }
    const std::optional<int>& savedPercent() const { return m_savedPercent; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isFolder() const { return m_isFolder; }
    const QList<ImageItem>& children() const { return m_children; }
    const QList<FormatResult>& formatResults() const { return m_formatResults; }

    /// A copy in which each given field replaces the old one; absent ones are kept (an
    /// optional field cannot be cleared). Path, name, size and the folder flag never change.
    ImageItem copyWith(const ImageItemChanges& changes) const;

    qint64 totalSizeInBytes() const;
    /// A file's compressed size; for a folder the sum over the children that have one,
    /// absent when none has.
    std::optional<qint64> totalCompressedSizeInBytes() const;
    QString sizeFormatted() const;
    /// "-" while there is no compressed size.
    QString compressedSizeFormatted() const;
    bool isImage() const;
    bool isJpeg() const;
    /// A folder's state rolled up from its children; a file's own status.
    CompressionStatus computedStatus() const;

    bool operator==(const ImageItem&) const = default;

private:
    QString m_path;
    QString m_name;
    qint64 m_sizeInBytes;
    CompressionStatus m_status;
    std::optional<qint64> m_compressedSizeInBytes;
    std::optional<int> m_savedPercent;
    std::optional<QString> m_errorMessage;
    bool m_isFolder;
    QList<ImageItem> m_children;
    QList<FormatResult> m_formatResults;
};

/// The arguments of ImageItem::copyWith: `item.copyWith({.status = CompressionStatus::failed})`.
struct ImageItemChanges {
    std::optional<CompressionStatus> status = std::nullopt;
    std::optional<qint64> compressedSizeInBytes = std::nullopt;
    std::optional<int> savedPercent = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;
    std::optional<QList<ImageItem>> children = std::nullopt;
    std::optional<QList<FormatResult>> formatResults = std::nullopt;
};

/// Whether a name or path ends in one of the accepted image extensions (png, jpg, jpeg,
/// webp, avif), compared in lower case.
bool hasImageExtension(const QString& nameOrPath);

}  // namespace app
