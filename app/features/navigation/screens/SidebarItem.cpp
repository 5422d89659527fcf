/*
 * Draws one sidebar entry and turns presses into clicks. Three flags drive everything: selected,
 * hovered and pressed. restyle applies the icon style, label weight and colours for the selected
 * flag. paintEvent fills a rounded ground whose tint depends on selected, then hovered. The mouse
 * handlers emit clicked with the item's index for a left press and release inside the item.
 */
#include "features/navigation/screens/SidebarItem.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace app {

namespace {

// Returns the colour of rgb with its alpha replaced by opacity, from 0 to 1.
QColor withOpacity(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(opacity);
    return c;
}

}  // namespace

SidebarItem::SidebarItem(int index, QString icon, QString label, QWidget* parent)
    : QWidget(parent), m_index(index), m_icon(std::move(icon)),
      m_iconLabel(Icons::label(m_icon, IconStyle::outlined, 22, Qt::black, this)), m_label(new QLabel(label, this)) {
    setObjectName(QStringLiteral("navItem%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(44);
    m_iconLabel->setObjectName(QStringLiteral("navIcon"));
    m_label->setObjectName(QStringLiteral("navLabel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 12, 0);
    layout->setSpacing(12);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_label, 1);
    restyle();
}

QString SidebarItem::label() const {
    return m_label->text();
}

void SidebarItem::setSelected(bool selected) {
    // Same value: skips the restyle and repaint.
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    restyle();
}

QColor SidebarItem::groundColor() const {
    // Selected wins over hovered: a hovered selected item keeps the 15% ground.
    if (m_selected) {
        return withOpacity(AppTheme::kPrimary, 0.15);
    }
    if (m_hovered) {
        return withOpacity(AppTheme::kPrimary, 0.05);
    }
    return Qt::transparent;
}

QString SidebarItem::iconStyle() const {
    return m_selected ? QStringLiteral("filled") : QStringLiteral("outlined");
}

QColor SidebarItem::iconColor() const {
    return m_selected ? QColor::fromRgba(AppTheme::kPrimary) : withOpacity(AppTheme::kOnSurface, 0.70);
}

QColor SidebarItem::labelColor() const {
    return m_selected ? QColor::fromRgba(AppTheme::kPrimary) : withOpacity(AppTheme::kOnSurface, 0.85);
}

void SidebarItem::restyle() {
    Icons::restyle(m_iconLabel, m_icon, m_selected ? IconStyle::filled : IconStyle::outlined, iconColor());
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    m_label->setFont(font);
    m_label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(labelColor().name(QColor::HexArgb)));
    update();
}

void SidebarItem::paintEvent(QPaintEvent*) {
    const QColor ground = groundColor();
    // Plain items draw nothing, so the sidebar's own background shows through.
    if (ground.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(rect(), 10, 10);
}

void SidebarItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void SidebarItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    // Leaving also forgets the press, so a press followed by a leave no longer counts at release.
    m_pressed = false;
    update();
}

void SidebarItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
    }
}

void SidebarItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        // A release outside the item cancels the click.
        if (rect().contains(event->position().toPoint())) {
            emit clicked(m_index);
        }
    }
}

}  // namespace app
