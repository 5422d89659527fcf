#pragma once

#include <QStyledItemDelegate>

namespace app {

class QueueListModel;
class ThumbnailCache;

/// Paints a queue row (preview, badge, name, subtitle, result chips, folder bar, "Remove")
/// and turns clicks on its active parts into signals; no widgets per row.
class QueueItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    QueueItemDelegate(const QueueListModel& model, ThumbnailCache& thumbnails, QObject* parent = nullptr);

    /// The running animations' phase, 0.0 to 1.0 (spinner and folder bars).
    void setPhase(double phase) { m_phase = phase; }
    /// Whether the current row of a focused list gets a ring (keyboard use) or not (mouse).
    void setFocusRingVisible(bool visible) { m_focusRingVisible = visible; }
    bool focusRingVisible() const { return m_focusRingVisible; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    /// The tooltip of the part of row `row` (laid out in `rect`) under `pos`.
    QString toolTipAt(const QRect& rect, int row, QPoint pos) const;

signals:
    void removeRequested(int row);
    /// The badge of a failed entry was clicked.
    void errorDetailsRequested(int row);
    /// A chip's transparency warning was clicked.
    void alphaWarningRequested(int row);

private:
    const QueueListModel& m_model;
    ThumbnailCache& m_thumbnails;
    double m_phase = 0.0;
    bool m_focusRingVisible = false;
};

}  // namespace app
