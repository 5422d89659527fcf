/*
 * Fits one line of text to the label's width by eliding its end, and redoes this after every
 * resize, font change or style change; the full text stays in the tooltip.
 */
#include "features/watcher/screens/ElidedLabel.hpp"

#include <QEvent>
#include <QFontMetrics>

namespace app {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // The Ignored width lets layouts shrink the label below its text, and minimumSizeHint reports
    // zero width to match.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text) {
    m_fullText = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        elide();
    }
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width()));
    if (shown != text()) {
        setText(shown);
    }
}

}  // namespace app
