/*
 * Draws a text on at most m_maxLines lines. linesFor is the only place the text is broken into
 * lines: heightForWidth, shownLines and paintEvent all go through it, so the height the widget
 * reports and the lines it draws always agree. Because some layouts never ask heightForWidth,
 * setText and resizeEvent also push that height into the minimum height through fitHeight.
 */
#include "features/settings/screens/FolderPathLabel.hpp"

#include <QPainter>
#include <QTextLayout>

namespace app {

FolderPathLabel::FolderPathLabel(int maxLines, QWidget* parent) : QWidget(parent), m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FolderPathLabel::setText(const QString& text) {
    // The same text again returns at once, with no new height, relayout or repaint.
    if (text == m_text) {
        return;
    }
    m_text = text;
    fitHeight();
    updateGeometry();
    update();
}

void FolderPathLabel::fitHeight() {
    setMinimumHeight(heightForWidth(width()));
}

void FolderPathLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

QStringList FolderPathLabel::linesFor(int width) const {
    QStringList lines;
    // A width of zero or less gives no lines; heightForWidth still counts one, so the widget keeps
    // at least one line's height.
    if (width <= 0) {
        return lines;
    }
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With a limit of 2, the first line keeps exactly what the layout put on it, and the
        // second line takes everything from its own start to the end of the text, elided on the
        // right to the width, so nothing is silently dropped without an ellipsis.
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the text, cut to fit.
            lines << fontMetrics().elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QStringList FolderPathLabel::shownLines() const {
    return linesFor(width());
}

int FolderPathLabel::heightForWidth(int width) const {
    // One line is the floor, so an empty text still takes a line; three lines at a spacing of 15
    // give 45.
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    return static_cast<int>(lines) * fontMetrics().lineSpacing();
}

QSize FolderPathLabel::sizeHint() const {
    // With no width known yet, the hint measures the text at 200.
    return QSize(200, heightForWidth(200));
}

QSize FolderPathLabel::minimumSizeHint() const {
    return QSize(40, fontMetrics().lineSpacing());
}

void FolderPathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fontMetrics().lineSpacing();
    }
}

}  // namespace app
