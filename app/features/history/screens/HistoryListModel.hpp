#pragma once

#include "features/history/models/CompressionHistoryItem.hpp"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <optional>
#include <vector>

namespace app {

class ThumbnailCache;

/// The history entries as rows. What a row shows is derived when the view first asks for
/// it (only visible rows are asked): whether the output still exists, and its preview,
/// which the cache decodes in the background.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        FilePathRole = Qt::UserRole + 1,
        SizeLineRole,
        DateLineRole,
        PercentTextRole,
        GrewRole,
        ChipSizeRole,
        FormatLabelRole,
        FileExistsRole,
        PreviewRole,       // QImage: the decoded preview, null while none is shown
        PreviewStateRole,  // PreviewState
    };
    enum class PreviewState { missingFile, loading, image, broken };
    Q_ENUM(PreviewState)

    explicit HistoryListModel(ThumbnailCache* thumbnails, QObject* parent = nullptr);

    /// Replaces every row; each row's file is tested again when it is next shown.
    void setEntries(QList<CompressionHistoryItem> entries);
    const QList<CompressionHistoryItem>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool fileExists(int row) const;
    void previewReady(const QString& path);

    QPointer<ThumbnailCache> m_thumbnails;
    QList<CompressionHistoryItem> m_entries;
    // Tested once per row build, as the row shows it until the list changes again.
    mutable std::vector<std::optional<bool>> m_exists;
};

}  // namespace app
