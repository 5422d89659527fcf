/*
 * A selectable card. The constructor lays out the title and description, leaving room on the left
 * for the round marker, which paintEvent draws over the frame. setSelected stores the state, sets
 * the card's "selected" property and the title's variant, repolishes both so the style sheet
 * follows, and repaints the marker. A click or Space, Return or Enter emits clicked without
 * changing the selection; the owner decides and calls setSelected.
 */
#include "features/settings/screens/PresetCard.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kMarkerSize = 20;

}  // namespace

PresetCard::PresetCard(const QString& title, const QString& description, QWidget* parent) : QFrame(parent) {
    setProperty("variant", "presetCard");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // The left margin is 16 + 20 + 14 = 50: the 20-unit marker starts at x 16 and leaves 14 units
    // before the text.
    row->setContentsMargins(16 + kMarkerSize + 14, 14, 16, 14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName("presetTitle");
    AppTheme::setTextStyle(m_title, TextStyle::titleMedium);
    auto* text = new QLabel(description, this);
    text->setObjectName("presetDescription");
    AppTheme::setTextStyle(text, TextStyle::bodyMedium);
    text->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(text);
    row->addLayout(texts, 1);
}

void PresetCard::setSelected(bool selected) {
    m_selected = selected;
    setProperty("selected", selected);
    m_title->setProperty("variant", selected ? "accentTitle" : AppTheme::variantName(TextStyle::titleMedium));
    // Both the card and its title carry changed properties, so both must be repolished for the
    // style sheet to apply them.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_title)}) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    update();
}

void PresetCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PresetCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PresetCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(AppTheme::kPrimary);
    // The marker is centred vertically: in a card 70 high its top is at 35 - 10 = 25.
    const QRectF marker(16, height() / 2.0 - kMarkerSize / 2.0, kMarkerSize, kMarkerSize);
    if (m_selected) {
        // Selected: a filled accent disc with a white dot of radius 4 in its centre.
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(marker);
        painter.setBrush(Qt::white);
        painter.drawEllipse(marker.center(), 4, 4);
    } else {
        // Unselected: a grey ring 2 wide, inset by 1 so the stroke stays inside the 20-unit
        // square.
        painter.setPen(QPen(QColor(0xFFBDBDBD), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(marker.adjusted(1, 1, -1, -1));
    }
}

}  // namespace app
