/*
 * Renders each state of the app's foundation screens (splash, onboarding pages, the main layout's
 * entries, the drop overlay, snack bars, the confirmation dialog and a full page) at one window
 * size and saves each as a screenshot. Every slot builds a fresh test scope and, where providers
 * are needed, a ProviderContainer installed into it, so no state carries from one shot to the
 * next. Most shots go through `Root`, a window-sized widget holding one Navigator. The screen
 * under test becomes the navigator's home, and its state is driven through its providers or its
 * public parts before `saveScreenshot` writes the named image.
 */
#include "core/state/ProviderContainer.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingScreen.hpp"
#include "features/onboarding/screens/PageView.hpp"
#include "features/onboarding/screens/SplashScreen.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/Screenshots.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/ConfirmDialog.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"
#include "shared/widgets/SnackBar.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <memory>

using namespace app;
using namespace app::testing;

namespace {

// Every shot uses this size, so the saved images line up with each other.
constexpr QSize kWindow{1100, 750};

// A window-sized root holding one navigator, as the application has.
struct Root {
    // `navigator` is built with `&widget` as its parent in its member initializer, so `widget`
    // must stay declared before it. The widget then owns and deletes the navigator.
    Root() {
        widget.resize(kWindow);
        auto* layout = new QVBoxLayout(&widget);
        // Zero margins let the navigator, and with it the home screen, fill the whole window.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        widget.show();
    }
    QWidget widget;
    Navigator* navigator = new Navigator(&widget);
};

}  // namespace

/// Every state of the foundation's screens, rendered at the window's size into the build
/// tree for the README and for looking at.
class ScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    // The theme is applied once for the whole run, so every shot is drawn with the application's
    // palette and style sheet.
    void initTestCase() { AppTheme::apply(*qApp); }

    void splash() {
        // A scale of 1.0 keeps the entrance animation at its full length, so seeking to a quarter
        // of it lands on a real in-between frame.
        ScreenTestScope scope(1.0);
        ProviderContainer container;
        scope.install(container);
        QWidget root;
        root.resize(kWindow);
        // Outside a navigator the splash stays where it is.
        auto* splash = new SplashScreen(container, &root);
        splash->resize(kWindow);
        root.show();
        // Seeking the animation's time directly shows a frame part-way through the entrance
        // without waiting in real time.
        splash->entrance()->setCurrentTime(splash->entrance()->duration() / 4);
        saveScreenshot(&root, QStringLiteral("splash-entrance"));
        splash->entrance()->setCurrentTime(splash->entrance()->duration());
        // At the animation's end the content must be fully opaque, or the final shot would catch a
        // fade still in progress.
        QCOMPARE(splash->contentOpacity(), 1.0);
        saveScreenshot(&root, QStringLiteral("splash"));
    }

    void onboardingSlides() {
        ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Root root;
        auto* onboarding = new OnboardingScreen(container);
        root.navigator->setHome(onboarding);
        // Three pages give the files onboarding-1, onboarding-2 and onboarding-3, since page 0 is
        // saved with the suffix 1.
        for (int page = 0; page < 3; ++page) {
            onboarding->pager()->jumpToPage(page);
            saveScreenshot(&root.widget, QStringLiteral("onboarding-%1").arg(page + 1));
        }
        onboarding->pager()->jumpToPage(0);
        onboarding->pager()->animateToPage(1);
        // Half-way, as the indicator follows the pages.
        QTRY_VERIFY(!onboarding->pager()->isMoving());
    }

    // The five names follow the entry indices 0 to 4, so index 2 is saved as main-history.
    void mainLayoutEntries() {
        ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Root root;
        auto* layout = new MainAppLayout(container);
        root.navigator->setHome(layout);
        const char* names[] = {"compress", "watch", "history", "feedback", "settings"};
        for (int index = 0; index < 5; ++index) {
            // Setting the selected-index provider switches the shown entry the way a sidebar click
            // would, with no click needed.
            container.get(selectedNavIndexProvider).setState(index);
            saveScreenshot(&root.widget, QStringLiteral("main-%1").arg(QLatin1String(names[index])));
        }
        // Hovering an entry that is not selected.
        QTest::mouseMove(layout->findChild<QWidget*>(QStringLiteral("navItem2")));
        // After the loop, index 4 (settings) is selected, so navItem2 (history) is an unselected
        // entry under the mouse.
        saveScreenshot(&root.widget, QStringLiteral("main-sidebar-hover"));
    }

    void dropOverlayAndSnackBar() {
        ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Root root;
        // The snack bar presenter needs a host widget before it can show anything, and using the
        // root widget puts the snack bars inside the captured window.
        container.get(snackBarProvider).setHost(&root.widget);
        auto* layout = new MainAppLayout(container);
        root.navigator->setHome(layout);
        container.get(selectedNavIndexProvider).setState(2);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/photo.png"))});
        // A drag carrying one local file URL, entered at (400, 300) with a copy action, is enough
        // to raise the drop overlay. No real file is read.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout->contentArea(), &enter);
        QVERIFY(layout->isDragging());
        saveScreenshot(&root.widget, QStringLiteral("main-drop-overlay"));
        QDragLeaveEvent leave;
        // The leave event clears the overlay, so the snack bar shots below are taken without it.
        QApplication::sendEvent(layout->contentArea(), &leave);

        container.get(snackBarProvider).show(QStringLiteral("Some files were ignored. Only PNG and JPEG are supported."),
                                             SnackBarKind::error);
        saveScreenshot(&root.widget, QStringLiteral("snackbar-error"));
        // The second message replaces the first, so each shot shows a single snack bar.
        container.get(snackBarProvider).show(QStringLiteral("Thank you for your feedback!"), SnackBarKind::success);
        saveScreenshot(&root.widget, QStringLiteral("snackbar-success"));
    }

    void confirmationAndFullPage() {
        // No ProviderContainer is needed here, because only shared widgets are drawn.
        ScreenTestScope scope;
        Root root;
        auto* home = new QLabel(QStringLiteral("Settings"));
        home->setAlignment(Qt::AlignCenter);
        root.navigator->setHome(home);
        ConfirmDialog dialog({QStringLiteral("Clear History"),
                              QStringLiteral("Are you sure you want to clear all compression history? This cannot be "
                                             "undone."),
                              QStringLiteral("Clear")},
                             &root.widget);
        dialog.show();
        // The dialog is a top-level window of its own. It is captured by itself after it has been
        // exposed, not through the root.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        saveScreenshot(&dialog, QStringLiteral("confirm-dialog"));
        dialog.close();

        auto* content = new QLabel(QStringLiteral("Page content"));
        content->setAlignment(Qt::AlignCenter);
        root.navigator->push(new FullPage(QStringLiteral("About"), content));
        // The push slides in. The shot waits for the navigator to settle so that it does not catch
        // the page mid-transition.
        QTRY_VERIFY(!root.navigator->isAnimating());
        saveScreenshot(&root.widget, QStringLiteral("full-page"));
    }
};

SABLEFIN_TEST_MAIN(ScreenshotsTest)
#include "ScreenshotsTest.moc"
