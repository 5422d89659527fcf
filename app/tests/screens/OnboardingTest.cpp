/*
 * Tests the splash and onboarding screens. It checks the splash's entrance curves as functions of
 * progress, then the same curves on the running animation under a hand-stepped clock. It checks
 * where the splash leads depending on the stored hasSeenOnboarding flag, and how the pager, its
 * indicator and the skip and get-started buttons behave. Screens become the home of a Navigator
 * inside a fixed-size root, and each test builds its own provider container with a test scope, or
 * a ScreenContainer whose store can be broken so reads and writes fail.
 */
#include "core/async/UncaughtErrors.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingScreen.hpp"
#include "features/onboarding/screens/PageIndicator.hpp"
#include "features/onboarding/screens/PageView.hpp"
#include "features/onboarding/screens/SplashScreen.hpp"
#include "screens/support/ScreenContainer.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/Navigator.hpp"
#include "support/MessageLog.hpp"

#include <QAbstractAnimation>
#include <QApplication>
#include <QMouseEvent>
#include <QAnimationDriver>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace app;
using namespace app::testing;

namespace {

// Steps animations by hand: a test sets the clock, no real time passes.
class FakeAnimationClock final : public QAnimationDriver {
public:
    // Installing makes Qt take animation time from this driver for as long as the object lives;
    // the destructor hands timing back.
    FakeAnimationClock() { install(); }
    ~FakeAnimationClock() override { uninstall(); }
    // Sets the clock to an absolute time in ms, then lets every running animation step to it at
    // once.
    void advanceTo(qint64 ms) {
        m_now = ms;
        advance();
    }
    // Qt reads animation time from here, so only advanceTo moves it.
    qint64 elapsed() const override { return m_now; }

private:
    qint64 m_now = 0;
};

// A 1100x750 root with the navigator filling it edge to edge, shown at once so the screens inside
// get real sizes.
struct Screen {
    Screen() {
        root.resize(1100, 750);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        root.show();
    }
    // Casts the navigator's current screen; the result is null when that screen is not a T.
    template <typename T>
    T* current() const {
        return qobject_cast<T*>(navigator->current());
    }
    QWidget root;
    // Parented to root, which deletes it.
    Navigator* navigator = new Navigator(&root);
};

}  // namespace

class OnboardingTest : public QObject {
    Q_OBJECT

private slots:
    // Applies the app theme before any test runs.
    void initTestCase() { AppTheme::apply(*qApp); }

    // An opacity of -1 marks a row where only a range is checked: at 0.25 the ease-in opacity lies
    // strictly between 0 and 0.5. By half the progress, opacity and scale reach 1 and stay there.
    void theEntranceFadesAndGrowsOverItsFirstHalf_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scaleAtLeast");
        QTest::addColumn<double>("scaleAtMost");
        QTest::newRow("start") << 0.0 << 0.0 << 0.8 << 0.8;
        QTest::newRow("a quarter: ease-in is below linear") << 0.25 << -1.0 << 0.9 << 1.1;
        QTest::newRow("half: at rest") << 0.5 << 1.0 << 1.0 << 1.0;
        QTest::newRow("end") << 1.0 << 1.0 << 1.0 << 1.0;
    }
    void theEntranceFadesAndGrowsOverItsFirstHalf() {
        QFETCH(double, progress);
        QFETCH(double, opacity);
        QFETCH(double, scaleAtLeast);
        QFETCH(double, scaleAtMost);
        if (opacity >= 0) {
            QCOMPARE(SplashScreen::opacityAt(progress), opacity);
        } else {
            QVERIFY(SplashScreen::opacityAt(progress) > 0.0 && SplashScreen::opacityAt(progress) < 0.5);
        }
        QVERIFY(SplashScreen::scaleAt(progress) >= scaleAtLeast - 1e-9);
        QVERIFY(SplashScreen::scaleAt(progress) <= scaleAtMost + 1e-9);
    }

    void theEntranceOvershootsBeforeSettling() {
        double highest = 0;
        // Samples scale at 101 points across the first half (step / 200 runs from 0 to 0.5). A
        // peak above 1.0 shows the overshoot.
        for (int step = 0; step <= 100; ++step) {
            highest = std::max(highest, SplashScreen::scaleAt(step / 200.0));
        }
        QVERIFY(highest > 1.0);  // ease-out-back
    }

    // The real animation on a fake clock: 375 ms of 1500 ms shows the quarter values.
    void theSplashFollowsItsClock() {
        ScreenTestScope scope(1.0);
        ProviderContainer container;
        scope.install(container);
        FakeAnimationClock clock;
        QWidget root;
        auto* splash = new SplashScreen(container, &root);  // outside a navigator: it stays
        root.show();
        QTRY_VERIFY(clock.isRunning());  // the animation timer starts on a later turn
        // 375 of 1500 ms is progress 0.25, so opacity and scale must equal opacityAt(0.25) and
        // scaleAt(0.25).
        clock.advanceTo(375);
        QCOMPARE(splash->entrance()->currentTime(), 375);
        QCOMPARE(splash->contentOpacity(), SplashScreen::opacityAt(0.25));
        QCOMPARE(splash->contentScale(), SplashScreen::scaleAt(0.25));
        // At the full 1500 ms the content is fully opaque at scale 1.
        clock.advanceTo(1500);
        QCOMPARE(splash->contentOpacity(), 1.0);
        QCOMPARE(splash->contentScale(), 1.0);
    }

    // No stored flag and a stored false both lead to onboarding. Only a stored true leads to the
    // main layout.
    void theSplashLeadsToTheRightScreen_data() {
        QTest::addColumn<bool>("plant");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QString>("next");
        QTest::newRow("first start") << false << false << "onboardingScreen";
        QTest::newRow("seen false") << true << false << "onboardingScreen";
        QTest::newRow("later start") << true << true << "mainAppLayout";
    }
    void theSplashLeadsToTheRightScreen() {
        QFETCH(bool, plant);
        QFETCH(bool, seen);
        QFETCH(QString, next);
        ScreenTestScope scope;
        if (plant) {
            scope.store.plant({{"hasSeenOnboarding", seen}});
        }
        ProviderContainer container;
        scope.install(container);
        Screen screen;
        screen.navigator->setHome(new SplashScreen(container));
        QTRY_COMPARE(screen.navigator->current()->objectName(), next);
        QCOMPARE(screen.navigator->depth(), 1);  // replaced: no way back to the splash
        // The splash is deleted, not only hidden.
        QTRY_VERIFY(!screen.root.findChild<SplashScreen*>());
    }

    // With a failing store the splash logs one initialization error and goes to the main layout,
    // never to onboarding.
    void aFailingStoreAtTheSplashGoesToTheMainLayout() {
        ScreenContainer fixture;
        fixture.breakStore();
        MessageLog log;
        Screen screen;
        screen.navigator->setHome(new SplashScreen(fixture.container));
        QTRY_VERIFY(screen.current<MainAppLayout>() != nullptr);
        QCOMPARE(log.count(QStringLiteral("Error during initialization: ")), 1);
        QVERIFY(!screen.root.findChild<OnboardingScreen*>());
    }

    void nextMovesThroughTheSlidesAndSwipingGoesBack() {
        ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Screen screen;
        auto* onboarding = new OnboardingScreen(container);
        screen.navigator->setHome(onboarding);
        QPushButton* next = onboarding->findChild<QPushButton*>(QStringLiteral("nextButton"));
        QCOMPARE(next->text(), QStringLiteral("Next"));
        QCOMPARE(onboarding->currentPage(), 0);

        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE(onboarding->currentPage(), 1);
        QCOMPARE(next->text(), QStringLiteral("Next"));
        // The current page's dot is three times kDot wide, and the other dots are kDot.
        QCOMPARE(onboarding->indicator()->dotWidth(1), 3.0 * PageIndicator::kDot);
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE(onboarding->currentPage(), 2);
        QCOMPARE(next->text(), QStringLiteral("Get Started"));
        QCOMPARE(onboarding->indicator()->dotWidth(2), 3.0 * PageIndicator::kDot);
        QCOMPARE(onboarding->indicator()->dotWidth(0), double(PageIndicator::kDot));

        // Swipe from left to right across the pager: back to the second slide.
        PageView* pager = onboarding->pager();
        // Drags at mid height from a quarter to three quarters of the pager's width. A
        // left-to-right drag goes back one page.
        const QPoint from(pager->width() / 4, pager->height() / 2);
        const QPoint to(pager->width() * 3 / 4, pager->height() / 2);
        QTest::mousePress(pager, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            // Each move is sent directly with the left button held, so the pager sees a drag in
            // ten even steps.
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * step / 10, pager->mapToGlobal(from + (to - from) * step / 10),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pager, &move);
            // Halfway through the drag, the indicator sits at a fraction between pages 1 and 2.
            if (step == 5) {
                // The indicator follows the pages mid-swipe.
                QVERIFY(onboarding->indicator()->position() < 2.0);
                QVERIFY(onboarding->indicator()->position() > 1.0);
            }
        }
        QTest::mouseRelease(pager, Qt::LeftButton, {}, to);
        QTRY_COMPARE(onboarding->currentPage(), 1);
        QCOMPARE(next->text(), QStringLiteral("Next"));
        QVERIFY(scope.store.stored().empty());  // nothing stored by moving around
    }

    void skipAndGetStartedRememberAndFadeToTheMainLayout_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("skip on the first slide") << "skip";
        QTest::newRow("get started on the last") << "getStarted";
    }
    void skipAndGetStartedRememberAndFadeToTheMainLayout() {
        QFETCH(QString, how);
        ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Screen screen;
        auto* onboarding = new OnboardingScreen(container);
        screen.navigator->setHome(onboarding);
        if (how == QLatin1String("skip")) {
            QTest::mouseClick(onboarding->findChild<QPushButton*>(QStringLiteral("skipButton")), Qt::LeftButton);
        } else {
            // Jumps straight to the last slide, where Next reads Get Started.
            onboarding->pager()->jumpToPage(2);
            QTest::mouseClick(onboarding->findChild<QPushButton*>(QStringLiteral("nextButton")), Qt::LeftButton);
        }
        QTRY_VERIFY(screen.current<MainAppLayout>() != nullptr);
        // Either route stores hasSeenOnboarding as true, and the onboarding screen is then
        // deleted.
        QCOMPARE(scope.store.stored().value("hasSeenOnboarding", false), true);
        QTRY_VERIFY(!screen.root.findChild<OnboardingScreen*>());
    }

    // A write that fails keeps the onboarding on screen; the error goes to the hook.
    void aFailedWriteKeepsTheOnboarding() {
        ScreenContainer fixture;
        fixture.breakStore();
        std::exception_ptr caught;
        // Replaces the uncaught-error handler with one that keeps the error, and keeps the old one
        // so it can be put back afterwards.
        const auto previous = setUncaughtErrorHandler([&](std::exception_ptr error) { caught = error; });
        Screen screen;
        auto* onboarding = new OnboardingScreen(fixture.container);
        screen.navigator->setHome(onboarding);
        QTest::mouseClick(onboarding->findChild<QPushButton*>(QStringLiteral("skipButton")), Qt::LeftButton);
        QTRY_VERIFY(caught != nullptr);
        setUncaughtErrorHandler(previous);
        // After the failed write the onboarding stays the navigator's current screen.
        QCOMPARE(screen.navigator->current(), onboarding);
    }
};

// Supplies main for this test class through the shared test support macro.
SABLEFIN_TEST_MAIN(OnboardingTest)
#include "OnboardingTest.moc"
