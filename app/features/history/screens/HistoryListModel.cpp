/*
 * Exposes the history entries to a list view, one row per entry, through roles that format texts
 * and report whether the file still exists and how its preview stands. File existence is checked
 * lazily per row and cached until the next setEntries. Previews come from the optional
 * ThumbnailCache. When the cache signals that a path is ready, every row with that path is told
 * its preview roles changed.
 */
#include "features/history/screens/HistoryListModel.hpp"

#include "features/history/screens/HistoryTexts.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"

#include <QFileInfo>
#include <QImage>

namespace app {

HistoryListModel::HistoryListModel(ThumbnailCache* thumbnails, QObject* parent)
    : QAbstractListModel(parent), m_thumbnails(thumbnails) {
    if (m_thumbnails) {
        connect(m_thumbnails, &ThumbnailCache::thumbnailReady, this, &HistoryListModel::previewReady);
    }
}

void HistoryListModel::setEntries(QList<CompressionHistoryItem> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    // The existence cache is reset along with the list, so its slots stay aligned with m_entries
    // and no earlier answer survives.
    m_exists.assign(static_cast<size_t>(m_entries.size()), std::nullopt);
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

bool HistoryListModel::fileExists(int row) const {
    // The first call checks the disk and later calls reuse the answer, so a file deleted
    // afterwards still shows as present until setEntries runs.
    std::optional<bool>& known = m_exists[static_cast<size_t>(row)];
    if (!known) {
        const QString& path = m_entries[row].filePath;
        // An empty path, meaning an unknown output, counts as missing without touching the disk.
        known = !path.isEmpty() && QFileInfo(path).isFile();
    }
    return *known;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    const int row = index.row();
    const CompressionHistoryItem& entry = m_entries[row];
    switch (role) {
    case Qt::DisplayRole:
        return entry.fileName;
    case FilePathRole:
        return entry.filePath;
    case SizeLineRole:
        return historytexts::sizeLine(entry);
    case DateLineRole:
        return historytexts::dateLine(entry.timestamp);
    case PercentTextRole:
        return historytexts::savingsPercentText(entry.savedPercent);
    case GrewRole:
        return historytexts::savingsGrew(entry.savedPercent);
    case ChipSizeRole:
        return historytexts::chipSizeText(entry.compressedSize);
    case FormatLabelRole:
        return historytexts::formatLabel(entry.filePath);
    case FileExistsRole:
        return fileExists(row);
    case Qt::ToolTipRole:
        return fileExists(row) ? QStringLiteral("Reveal in Finder") : QStringLiteral("File not found");
    case PreviewRole:
    case PreviewStateRole: {
        PreviewState state = PreviewState::missingFile;
        QImage image;
        // A missing file never queries the cache and stays missingFile; without a cache, the
        // default Lookup is used.
        if (fileExists(row)) {
            const ThumbnailCache::Lookup thumbnail =
                m_thumbnails ? m_thumbnails->lookup(entry.filePath) : ThumbnailCache::Lookup{};
            switch (thumbnail.status) {
            case ThumbnailCache::Status::loading:
                state = PreviewState::loading;
                break;
            case ThumbnailCache::Status::ready:
                state = PreviewState::image;
                image = thumbnail.image;
                break;
            case ThumbnailCache::Status::failed:
                state = PreviewState::broken;
                break;
            }
        }
        // Both roles run the same lookup and differ only in which part they return.
        return role == PreviewRole ? QVariant(image) : QVariant::fromValue(state);
    }
    default:
        return {};
    }
}

void HistoryListModel::previewReady(const QString& path) {
    // Several rows can share a path, so every match is signalled, not just the first.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].filePath == path) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {PreviewRole, PreviewStateRole});
        }
    }
}

}  // namespace app
