/*
 * Builds the drag-over overlay once and draws it on demand: the constructor lays out a centred
 * white panel with the download icon and caption, both in the primary colour, and paintEvent
 * washes the whole widget with a faint primary tint behind it. The widget neither sizes nor shows
 * itself; its owner sets its geometry and visibility.
 */
#include "features/navigation/screens/DropOverlay.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropOverlay"));
    // Mouse events go to the widgets underneath, so the overlay never takes a drag or a click from
    // the content area.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("dropOverlayPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#dropOverlayPanel { background: white; border: 2px solid %1;"
                                        " border-radius: 16px; }")
                             .arg(QColor::fromRgba(AppTheme::kPrimary).name()));
    auto* icon = Icons::label(QStringLiteral("download"), IconStyle::filled, 56, QColor::fromRgba(AppTheme::kPrimary), panel);
    auto* text = new QLabel(QStringLiteral("Drop images to compress"), panel);
    text->setObjectName(QStringLiteral("dropOverlayText"));
    QFont font = AppTheme::font(TextStyle::titleLarge);
    font.setWeight(QFont::Bold);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                            .arg(QColor::fromRgba(AppTheme::kPrimary).name()));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(48, 32, 48, 32);
    panelLayout->setSpacing(12);
    panelLayout->addWidget(icon, 0, Qt::AlignHCenter);
    panelLayout->addWidget(text, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    // The stretches above and below keep the panel vertically centred at any overlay height.
    layout->addStretch();
    layout->addWidget(panel, 0, Qt::AlignCenter);
    layout->addStretch();
}

void DropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor tint = QColor::fromRgba(AppTheme::kPrimary);
    // The tint is 10% opaque, so the content stays visible beneath it.
    tint.setAlphaF(0.10);
    painter.fillRect(rect(), tint);
}

}  // namespace app
