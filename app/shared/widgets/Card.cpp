/*
 * Marks the frame as the "card" variant for the application's style sheet and adds a faint drop
 * shadow below it.
 */
#include "shared/widgets/Card.hpp"

#include <QGraphicsDropShadowEffect>

namespace app {

Card::Card(QWidget* parent) : QFrame(parent) {
    setProperty("variant", "card");
    setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 38));
    setGraphicsEffect(shadow);
}

}  // namespace app
