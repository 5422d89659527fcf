/*
 * A clickable row: an icon tile, a title over a subtitle, and a chevron. A left-button release
 * inside the row, or Space, Return or Enter while it has focus, emits clicked; every other mouse
 * or key event goes on to QFrame. Pointer enter and leave set a "hovered" property that the style
 * sheet reads to tint the row.
 */
#include "features/settings/screens/LinkRow.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/TintedIconTile.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

LinkRow::LinkRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent) : QFrame(parent) {
    setProperty("variant", "linkRow");
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the row be reached with Tab and by click, which the keyboard handling in
    // keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(new TintedIconTile(icon, QColor::fromRgba(AppTheme::kPrimary), 40, 22, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName("linkTitle");
    AppTheme::setTextStyle(titleLabel, TextStyle::titleMedium);
    auto* subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setObjectName("linkSubtitle");
    AppTheme::setTextStyle(subtitleLabel, TextStyle::bodyMedium);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(Icons::label(QStringLiteral("chevron_right"), IconStyle::filled, 22, QColor::fromRgba(AppTheme::kMuted), this));
}

void LinkRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release must still be inside the row, so pressing and then dragging off the row cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void LinkRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void LinkRow::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QFrame::enterEvent(event);
}

void LinkRow::leaveEvent(QEvent* event) {
    setHovered(false);
    QFrame::leaveEvent(event);
}

void LinkRow::setHovered(bool hovered) {
    // A changed property does not restyle the widget by itself; unpolishing and polishing make the
    // style sheet read "hovered" again.
    setProperty("hovered", hovered);
    style()->unpolish(this);
    style()->polish(this);
}

}  // namespace app
