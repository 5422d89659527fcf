/*
 * Renders the bundled logo SVG scaled to fill the fixed square; the child renderer loads it once,
 * and isValid() reports whether that worked.
 */
#include "shared/widgets/Logo.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace app {

Logo::Logo(int size, QWidget* parent)
    : QWidget(parent), m_renderer(new QSvgRenderer(QStringLiteral(":/assets/logo.svg"), this)) {
    setObjectName(QStringLiteral("logo"));
    setFixedSize(size, size);
}

bool Logo::isValid() const {
    return m_renderer->isValid();
}

void Logo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&painter, QRectF(rect()));
}

}  // namespace app
