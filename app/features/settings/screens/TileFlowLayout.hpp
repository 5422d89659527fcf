#pragma once

#include "features/settings/screens/AboutTexts.hpp"

#include <QLayout>
#include <QList>

namespace app {

/// Lays tiles out left to right, wrapping, 16 apart both ways: two a row when more than
/// 500 units are available, else one a row at full width.
class TileFlowLayout final : public QLayout {
public:
    explicit TileFlowLayout(QWidget* parent = nullptr);
    ~TileFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

}  // namespace app
