#pragma once

#include <QStyledItemDelegate>

namespace app {

/// Paints one history row (preview, three lines, savings chip, reveal icon) over the rows
/// of HistoryListModel, and turns a click on the reveal icon into revealRequested.
class HistoryItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 72;
    static constexpr int kRowGap = 8;
    static constexpr int kPreviewSize = 48;

    using QStyledItemDelegate::QStyledItemDelegate;

    /// Where the reveal icon (or the "File not found" icon) sits in a row's rectangle.
    static QRect revealButtonRect(const QRect& row);
    /// Where the preview box sits.
    static QRect previewRect(const QRect& row);
    /// The size a decoded preview is drawn at: fitted into the box, never enlarged.
    static QSize previewDrawSize(QSize decoded);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void revealRequested(const QString& path);

private:
    static QRect cardRect(const QRect& row);
    static int chipWidth(const QStyleOptionViewItem& option, const QModelIndex& index);
};

}  // namespace app
