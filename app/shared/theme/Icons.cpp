/*
 * Turns Material icon ligature names into glyphs from the bundled icon fonts, as labels or as
 * painted icons. font() builds the face that the other methods use. label() stores the pixel size
 * in the label's "iconSize" property, and restyle() reads it back from there.
 */
#include "shared/theme/Icons.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QPainter>
#include <QPixmap>

namespace app {

QFont Icons::font(IconStyle style, int pixelSize) {
    QFont font(QString::fromLatin1(style == IconStyle::filled ? AppTheme::kIconsFilled : AppTheme::kIconsOutlined));
    font.setPixelSize(pixelSize);
    // With merging off, characters that the icon font lacks are not taken from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QLabel* Icons::label(const QString& name, IconStyle style, int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(name, parent);
    // This is set before the restyle() call below, which reads the size from this property.
    label->setProperty("iconSize", pixelSize);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(pixelSize, pixelSize);
    restyle(label, name, style, color);
    return label;
}

void Icons::restyle(QLabel* label, const QString& name, IconStyle style, const QColor& color) {
    const int pixelSize = label->property("iconSize").toInt();
    label->setText(name);
    label->setProperty("iconStyle", style == IconStyle::filled ? "filled" : "outlined");
    label->setFont(font(style, pixelSize));
    // The colour through the style sheet, since the application's sheet sets label colours.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

QIcon Icons::icon(const QString& name, IconStyle style, int pixelSize, const QColor& color) {
    QIcon result;
    // Draws at ratio 1 and 2 so the icon stays sharp on dense screens; for example, 20 gives a
    // 20x20 and a 40x40 pixmap, and both lay out as 20.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font(style, pixelSize));
        painter.setPen(color);
        painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace app
