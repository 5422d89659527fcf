#pragma once

#include "features/compression/models/ImageItem.hpp"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace app {

/// The queue as a list model: one row per top-level entry. A new queue is applied as the
/// smallest change it is (rows changed in place, rows appended, one span of rows removed,
/// or a reset), so a run that replaces one entry at a time repaints one row, not 5,000, and
/// a removed row leaves the others, the scroll position and the current row in place.
class QueueListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QueueListModel(QObject* parent = nullptr);

    /// Rows appended beyond kAppendBatch come on later event-loop turns.
    void setQueue(const QList<ImageItem>& queue);
    const QList<ImageItem>& queue() const { return m_queue; }
    const ImageItem& itemAt(int row) const { return m_queue.at(row); }

    /// While a run works rows hide "Remove".
    void setCompressing(bool compressing);
    bool isCompressing() const { return m_compressing; }

    /// The rows whose entry is `path` or holds it, for repainting a preview.
    QList<int> rowsShowing(const QString& path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static constexpr qsizetype kAppendBatch = 500;

private:
    // Brings the rows one step closer to m_latest.
    void apply();
    // Applies `queue` when it is the current list less one span of rows; false (and nothing
    // changed) otherwise.
    bool removeSpan(const QList<ImageItem>& queue);
    void reset(const QList<ImageItem>& queue);

    // What the rows show, and the queue they are on the way to.
    QList<ImageItem> m_queue;
    QList<ImageItem> m_latest;
    // The rows of each path, made when first asked after the rows changed.
    mutable QHash<QString, QList<int>> m_rowsByPath;
    bool m_appendQueued = false;
    bool m_compressing = false;
};

}  // namespace app
