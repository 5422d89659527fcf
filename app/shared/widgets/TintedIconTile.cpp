/*
 * Paints a fixed square tile: a rounded rectangle with corners a quarter of the width, filled with
 * a faint accent, then the named icon centred in the full accent colour.
 */
#include "shared/widgets/TintedIconTile.hpp"

#include "shared/theme/Icons.hpp"

#include <QPainter>
#include <QPainterPath>

namespace app {

TintedIconTile::TintedIconTile(const QString& icon, const QColor& accent, int size, int iconSize, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_accent(accent), m_iconSize(iconSize) {
    setFixedSize(size, size);
}

void TintedIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_accent;
    // An alpha of 28 out of 255 is about 11% opacity.
    tint.setAlpha(28);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), width() / 4.0, width() / 4.0);
    painter.fillPath(path, tint);
    const QRect iconRect((width() - m_iconSize) / 2, (height() - m_iconSize) / 2, m_iconSize, m_iconSize);
    Icons::icon(m_icon, IconStyle::filled, m_iconSize, m_accent).paint(&painter, iconRect);
}

}  // namespace app
