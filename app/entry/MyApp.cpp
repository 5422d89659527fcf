/*
 * Builds the root widget: a margin-free layout holding only the navigator, with snack bars hosted
 * on this widget and the splash screen as the navigator's home.
 */
#include "entry/MyApp.hpp"

#include "core/state/ProviderContainer.hpp"
#include "features/onboarding/screens/SplashScreen.hpp"
#include "shared/widgets/Navigator.hpp"
#include "shared/widgets/SnackBar.hpp"

#include <QVBoxLayout>

namespace app {

MyApp::MyApp(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_navigator(new Navigator(this)) {
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("Sablefin"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    // Set before the splash is made, so the host is already in place when that screen is built.
    container.get(snackBarProvider).setHost(this);
    m_navigator->setHome(new SplashScreen(container));
}

}  // namespace app
