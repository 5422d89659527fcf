/*
 * A QLayout that owns its items and sets them in rows of equal-width tiles. arrange serves both
 * heightForWidth, which only measures, and setGeometry, which also places items, so both agree on
 * the same row breaks. Tile width and spacing come from abouttexts.
 */
#include "features/settings/screens/TileFlowLayout.hpp"

#include <QWidget>

namespace app {

TileFlowLayout::TileFlowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

TileFlowLayout::~TileFlowLayout() {
    // The layout owns its items, so each one is taken out and deleted; takeAt returns null past
    // the end, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TileFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* TileFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize TileFlowLayout::sizeHint() const {
    return minimumSize();
}

QSize TileFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

int TileFlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void TileFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TileFlowLayout::arrange(const QRect& rect, bool apply) const {
    const int tileWidth = abouttexts::featureTileWidth(rect.width());
    const int spacing = abouttexts::kFeatureTileSpacing;
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        // A new row starts only when the tile would cross the right edge and is not the first in
        // its row, so a tile wider than the rect still gets a row of its own.
        if (x > rect.x() && x + tileWidth > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        const int height = item->hasHeightForWidth() ? item->heightForWidth(tileWidth) : item->sizeHint().height();
        if (apply) {
            item->setGeometry(QRect(x, y, tileWidth, height));
        }
        rowHeight = std::max(rowHeight, height);
        x += tileWidth + spacing;
    }
    // The height used from the rect's top; with no items y never moves and rowHeight stays 0, so
    // this is 0.
    return y + rowHeight - rect.y();
}

}  // namespace app
