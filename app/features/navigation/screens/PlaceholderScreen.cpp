/*
 * Fills a content screen with one centred title label in the display-large text style; the
 * widget's object name and the title come from Latin-1 C strings.
 */
#include "features/navigation/screens/PlaceholderScreen.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PlaceholderScreen::PlaceholderScreen(const char* objectName, const char* title, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(objectName));
    auto* label = new QLabel(QString::fromLatin1(title), this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(label, TextStyle::displayLarge);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

}  // namespace app
