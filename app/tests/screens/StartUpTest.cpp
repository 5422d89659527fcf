#include "entry/AppEntry.hpp"
#include "entry/AppRuntime.hpp"
#include "entry/StartUpServices.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingScreen.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "support/MessageLog.hpp"

#include <embedding/AppView.hpp>

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace app;
using namespace app::testing;

namespace {

// What start-up asked of each service.
struct ServiceLog {
    QStringList calls;

    StartUpServices services() {
        StartUpServices s;
        s.initializeCrashRecords = [this](bool on) -> QCoro::Task<void> {
            calls.append(QStringLiteral("crashRecords %1").arg(on));
            co_return;
        };
        s.initializeAnalytics = [this](bool on) -> QCoro::Task<void> {
            calls.append(QStringLiteral("analytics %1").arg(on));
            co_return;
        };
        s.logAppOpen = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("appOpen"));
            co_return;
        };
        s.startCrashReports = [this] { calls.append(QStringLiteral("crashReports")); };
        s.initializeBackend = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("backend"));
            co_return;
        };
        s.initializeUpdater = [this]() -> QCoro::Task<void> {
            calls.append(QStringLiteral("updater"));
            co_return;
        };
        return s;
    }
};

// The application in a view of its own, as the host makes it.
struct RunningApp {
    explicit RunningApp(const ScreenTestScope& scope) : view(std::make_unique<embedding::AppView>(&sablefinAppMain)) {
        scope.registerPlugins(view->pluginRegistry());
        view->resize(1100, 750);
    }
    AppRuntime* runtime() const { return AppRuntime::of(*view); }
    template <typename Screen>
    Screen* find() const {
        return view->findChild<Screen*>();
    }
    std::unique_ptr<embedding::AppView> view;
};

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void aLaterStartGoesFromTheSplashToTheMainLayout() {
        ScreenTestScope scope;
        scope.store.plant({{"hasSeenOnboarding", true}});
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        RunningApp app(scope);

        QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());
        QVERIFY(app.find<QWidget>() != nullptr);
        QTRY_VERIFY(app.find<MainAppLayout>() != nullptr);
        QVERIFY(app.find<OnboardingScreen>() == nullptr);
        QCOMPARE(services.calls, (QStringList{"crashRecords 1", "analytics 1", "appOpen", "crashReports", "backend",
                                              "updater"}));
    }

    void theWindowOptionsAreAppliedInOrderThenShownAndFocused() {
        ScreenTestScope scope;
        scope.windowManager->fullScreen = true;
        scope.windowManager->maximized = true;
        scope.windowManager->minimized = true;
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        RunningApp app(scope);
        QTRY_COMPARE(scope.windowManager->calls.size(), 17);
        QCOMPARE(scope.windowManager->calls,
                 (QStringList{"ensureInitialized", "waitUntilReadyToShow", "setTitleBarStyle normal buttons",
                              "isFullScreen", "setFullScreen 0", "isMaximized", "unmaximize", "isMinimized", "restore",
                              "setSize 1100x750", "center", "setMinimumSize 1000x650", "setBackgroundColor #fffafafa",
                              "setSkipTaskbar 0", "setTitle Sablefin", "show", "focus"}));
    }
};

SABLEFIN_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
