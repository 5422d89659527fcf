/*
 * Drives the application's start-up end to end inside an embedded view and checks what it does. It
 * checks the order in which the start-up services are asked, the window options sent to the window
 * manager, and how the stored analytics setting steers those calls. It also checks that a failing
 * step is logged while start-up goes on, and that the error hooks report to the crash recorder and
 * are removed when the view goes. ServiceLog records each service call, RunningApp builds a view
 * with the entry and registers the scope's plugins, and RecordedStart pairs the real services with
 * a recording crash service. Each test declares its scope and overrides before its view, so C++
 * destroys the view first and they outlive it.
 */
#include "entry/AppEntry.hpp"
#include "entry/AppRuntime.hpp"
#include "entry/StartUpServices.hpp"
#include "core/async/Tasks.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/services/UpdateService.hpp"
#include "features/settings/screens/UpdateResultDialog.hpp"
#include "shared/theme/AppTheme.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingScreen.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "support/MessageLog.hpp"
#include "support/RecordingServices.hpp"

#include <embedding/plugins/QtScreenInfo.hpp>
#include <embedding/plugins/QtWindowManager.hpp>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>

#include <embedding/AppView.hpp>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace app;
using namespace app::testing;

namespace {

// The throw happens inside the coroutine body, so the language hands it to the task's promise
// instead of letting it escape the call. The unreachable co_return is what makes this function a
// coroutine at all.
QCoro::Task<void> failing(const char* what) {
    throw std::runtime_error(what);
    co_return;
}

// What start-up asked of each service; the step named in `failing` throws.
struct ServiceLog {
    // Step names in the order start-up asked for them. The two steps that take the switch get its
    // value appended as 1 or 0, as in "crashRecords 1".
    QStringList calls;
    // Names the step that withFailure makes throw. A name matching none of its branches leaves
    // every step as services() builds it.
    QString fail;

    // Starts from the recording services and swaps the named step for a throwing one, so that step
    // no longer records. For example, fail = "backend" yields calls without "backend" while the
    // steps that still run keep recording.
    StartUpServices withFailure() {
        StartUpServices s = services();
        if (fail == QLatin1String("crashRecords")) {
            s.initializeCrashRecords = [](bool) { return failing("crash records down"); };
        } else if (fail == QLatin1String("analytics")) {
            s.initializeAnalytics = [](bool) { return failing("analytics down"); };
        } else if (fail == QLatin1String("appOpen")) {
            s.logAppOpen = [] { return failing("app open down"); };
        } else if (fail == QLatin1String("crashReports")) {
            // startCrashReports is a plain callable, not a task, so its failure is an exception
            // out of the call itself rather than a failed task.
            s.startCrashReports = [] { throw std::runtime_error("crash reports down"); };
        } else if (fail == QLatin1String("backend")) {
            s.initializeBackend = [] { return failing("backend down"); };
        } else if (fail == QLatin1String("updater")) {
            s.initializeUpdater = [] { return failing("updater down"); };
        }
        return s;
    }

    // Every lambda captures this, so the ServiceLog must outlive any start-up that calls them.
    // Each test declares it before its view.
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
    // The view is given sablefinAppMain as its entry directly, and the scope's test plugins are
    // registered on it right after it is made.
    explicit RunningApp(const ScreenTestScope& scope) : view(std::make_unique<embedding::AppView>(&sablefinAppMain)) {
        scope.registerPlugins(view->pluginRegistry());
        view->resize(1100, 750);
    }
    // Tests treat a null runtime as not yet started and check it for null before calling
    // isStarted.
    AppRuntime* runtime() const { return AppRuntime::of(*view); }
    template <typename Screen>
    Screen* find() const {
        // findChild searches recursively by default, so this returns the first matching object
        // anywhere under the view, or null if there is none.
        return view->findChild<Screen*>();
    }
    std::unique_ptr<embedding::AppView> view;
};

// The application after its onboarding, started with the real services (no backend in
// tests) and recording what they report.
struct RecordedStart {
    // These are the real services with only the backend step replaced by one that throws, so
    // start-up logs that failure and carries on.
    static StartUpServices withoutBackend() {
        StartUpServices services = StartUpServices::real();
        services.initializeBackend = [] { return failing("no backend in tests"); };
        return services;
    }
    // The onboarding flag is planted and the recording crash service installed in the body, before
    // app is emplaced, so both are in place before the view exists.
    RecordedStart() {
        scope.store.plant({{"hasSeenOnboarding", true}});
        CrashlyticsService::resetForTesting(recording.crash);
        app.emplace(scope);
    }
    // Members are destroyed in reverse order of declaration, so app goes first while scope,
    // recording and override are still alive.
    ScreenTestScope scope;
    RecordingServices recording;
    // Member initialisers run before the constructor body, so the services are already overridden
    // when app is emplaced there.
    StartUpServicesOverride override{withoutBackend()};
    std::optional<RunningApp> app;
};

}  // namespace

// QtTest runs cleanup after every test function, whether it passed or failed. Here it resets the
// crash service that RecordedStart pointed at its recording.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CrashlyticsService::resetForTesting(); }

    // With onboarding already seen, start-up must end on the main layout, never on onboarding, and
    // ask every service once in order. With no stored setting, both switch steps get 1.
    void aLaterStartGoesFromTheSplashToTheMainLayout() {
        ScreenTestScope scope;
        scope.store.plant({{"hasSeenOnboarding", true}});
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        RunningApp app(scope);

        // QTRY_VERIFY keeps the event loop running while it polls, up to five seconds by default,
        // so the asynchronous start-up can finish.
        QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());
        QVERIFY(app.find<QWidget>() != nullptr);
        QTRY_VERIFY(app.find<MainAppLayout>() != nullptr);
        QVERIFY(app.find<OnboardingScreen>() == nullptr);
        QCOMPARE(services.calls, (QStringList{"crashRecords 1", "analytics 1", "appOpen", "crashReports", "backend",
                                              "updater"}));
    }

    // A view made without an entry finds it by name in libApp.so, as a host that does not
    // link App would.
    void aViewWithoutEntryLoadsItFromTheLibrary() {
        ScreenTestScope scope;
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        // The spies are attached right after the view is made. A failed library load therefore
        // shows up in the startFailed count rather than only as a timeout.
        embedding::AppView view(nullptr);
        scope.registerPlugins(view.pluginRegistry());
        QSignalSpy started(&view, &embedding::AppView::started);
        QSignalSpy failed(&view, &embedding::AppView::startFailed);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(failed.count(), 0);
        QTRY_VERIFY(AppRuntime::of(view) && AppRuntime::of(view)->isStarted());
    }

    void theWindowOptionsAreAppliedInOrderThenShownAndFocused() {
        ScreenTestScope scope;
        // All three window states are set, so start-up must query and undo each of them, as the
        // expected calls show, before it sizes and places the window.
        scope.windowManager->fullScreen = true;
        scope.windowManager->maximized = true;
        scope.windowManager->minimized = true;
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        RunningApp app(scope);
        // Waiting on the count lets the asynchronous window set-up finish. The 17 is the length of
        // the list compared next, so that comparison runs only once every call has arrived.
        QTRY_COMPARE(scope.windowManager->calls.size(), 17);
        QCOMPARE(scope.windowManager->calls,
                 (QStringList{"ensureInitialized", "waitUntilReadyToShow", "setTitleBarStyle normal buttons",
                              "isFullScreen", "setFullScreen 0", "isMaximized", "unmaximize", "isMinimized", "restore",
                              "setSize 1100x750", "center", "setMinimumSize 1000x650", "setBackgroundColor #fffafafa",
                              "setSkipTaskbar 0", "setTitle Sablefin", "show", "focus"}));
    }

    // The switch as read from the stored settings text, and what each service was asked.
    void theAnalyticsSwitchDecidesWhatTheServicesAreAsked_data() {
        QTest::addColumn<QString>("stored");  // the text under app_settings; "<none>": no record
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("diagnostic");
        // Only a JSON false turns the switch off. A missing record, a missing key or null leave it
        // on silently, while malformed text, a non-object or a string value also leave it on but
        // log one diagnostic.
        QTest::newRow("no record") << "<none>" << true << false;
        QTest::newRow("false") << R"({"analyticsEnabled":false,"quality":70})" << false << false;
        QTest::newRow("true") << R"({"analyticsEnabled":true})" << true << false;
        QTest::newRow("absent") << R"({"quality":70})" << true << false;
        QTest::newRow("null") << R"({"analyticsEnabled":null})" << true << false;
        QTest::newRow("not JSON") << "{analytics" << true << true;
        QTest::newRow("a list") << R"([false])" << true << true;
        QTest::newRow("false as text") << R"({"analyticsEnabled":"false"})" << true << true;
    }
    void theAnalyticsSwitchDecidesWhatTheServicesAreAsked() {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, diagnostic);
        ScreenTestScope scope;
        if (stored != QLatin1String("<none>")) {
            scope.store.plant({{"app_settings", stored.toStdString()}});
        }
        MessageLog log;
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        RunningApp app(scope);
        QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());

        // optional(enabled) means every row must yield a value, even the row with nothing stored.
        QCOMPARE(app.runtime()->analyticsSwitch(), std::optional<bool>(enabled));
        QStringList expected{QStringLiteral("crashRecords %1").arg(enabled), QStringLiteral("analytics %1").arg(enabled),
                             QStringLiteral("appOpen")};
        // Crash reports are started only when the switch is on. For the "false" row the list is
        // crashRecords 0, analytics 0, appOpen, backend, updater.
        if (enabled) {
            expected.append(QStringLiteral("crashReports"));
        }
        expected << QStringLiteral("backend") << QStringLiteral("updater");
        QCOMPARE(services.calls, expected);
        // The prefix is counted exactly, so a row that logs the diagnostic twice fails just as one
        // that never logs it.
        QCOMPARE(log.count(QStringLiteral("Failed to read analytics setting: ")), diagnostic ? 1 : 0);
        // The hooks are installed whatever the switch says.
        QVERIFY(embedding::Application::setUiErrorHook(nullptr) != nullptr);
        embedding::Application::setUiErrorHook(&AppRuntime::onUiError);
    }

    // Each outside step failing on its own: one line, and the window and screens still come up.
    void aFailingServiceIsReportedAndStartUpGoesOn_data() {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("line");
        // Each row pairs the step made to fail with the start of the one line it must log. The
        // window row fails through the window manager's setSize rather than through a service.
        QTest::newRow("crash records") << "crashRecords" << "Failed to initialize crash records: crash records down";
        QTest::newRow("analytics") << "analytics" << "Failed to initialize analytics: analytics down";
        QTest::newRow("app open") << "appOpen" << "Failed to log app open: app open down";
        QTest::newRow("crash reports") << "crashReports" << "Failed to start crash reports: crash reports down";
        QTest::newRow("backend") << "backend" << "Failed to initialize Supabase: backend down";
        QTest::newRow("updater") << "updater" << "Failed to initialize the updater: updater down";
        QTest::newRow("window manager") << "window" << "Failed to set up the window: window manager refused: setSize";
    }
    void aFailingServiceIsReportedAndStartUpGoesOn() {
        QFETCH(QString, fail);
        QFETCH(QString, line);
        ScreenTestScope scope;
        scope.store.plant({{"hasSeenOnboarding", true}});
        // The window step is not a StartUpServices member; it fails because the test window
        // manager refuses setSize.
        if (fail == QLatin1String("window")) {
            scope.windowManager->failOn = QStringLiteral("setSize");
        }
        MessageLog log;
        ServiceLog services;
        // For the "window" row no branch in withFailure matches, so every service still records.
        services.fail = fail;
        StartUpServicesOverride override(services.withFailure());
        RunningApp app(scope);
        QTRY_VERIFY(app.find<MainAppLayout>() != nullptr);
        // startingWith matches on a prefix, so the logged message may run on past the given line.
        // On failure, the whole log is printed.
        QVERIFY2(!log.startingWith(line).isEmpty(), qPrintable(log.lines().join('\n')));
        // The updater runs even when the backend failed.
        if (fail != QLatin1String("updater")) {
            QVERIFY(services.calls.contains(QStringLiteral("updater")));
        }
    }

    // Unlike the other tests, this one also registers the platform's own screen information and
    // window manager, under their own keys, after the scope's plugins. The real window's size,
    // minimum, title, placement and background are then checked.
    void theRealWindowGetsItsSizeMinimumAndPlace() {
        ScreenTestScope scope;
        scope.store.plant({{"hasSeenOnboarding", true}});
        ServiceLog services;
        StartUpServicesOverride override(services.services());
        auto view = std::make_unique<embedding::AppView>(&sablefinAppMain);
        scope.registerPlugins(view->pluginRegistry());
        // The real window manager over the real screen information.
        embedding::PluginRegistry& registry = view->pluginRegistry();
        auto screens = embedding::QtScreenInfo::registerWith(registry.registrarForPlugin(embedding::QtScreenInfo::kKey));
        embedding::QtWindowManager::registerWith(registry.registrarForPlugin(embedding::QtWindowManager::kKey), view.get(),
                                                 screens);
        QTRY_VERIFY(view->isVisible());
        QTRY_VERIFY(AppRuntime::of(*view) && AppRuntime::of(*view)->isStarted());
        QCOMPARE(view->size(), QSize(1100, 750));
        QCOMPARE(view->minimumSize(), QSize(1000, 650));
        QCOMPARE(view->windowTitle(), QStringLiteral("Sablefin"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The test expects a 1920 × 1080 primary screen. Centring is compared against its
        // available geometry with one pixel of tolerance for rounding.
        QCOMPARE(screen.size(), QSize(1920, 1080));
        QTRY_VERIFY(qAbs(view->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(view->frameGeometry().center().y() - screen.center().y()) <= 1);
        // The window palette must hold exactly the theme's page background as an rgba value.
        QCOMPARE(view->palette().color(QPalette::Window).rgba(), AppTheme::kPageBackground);
    }

    // A slot that throws reaches the toolkit hook, a coroutine that throws the platform hook;
    // both are recorded as fatal and the application goes on.
    void errorsReachTheHooksAndTheAppGoesOn() {
        // RecordedStart routes crash reports into recording.crash. The count in before is taken
        // only after the layout appears, so reports made during start-up are not counted.
        RecordedStart start;
        RecordingServices& recording = start.recording;
        RunningApp& app = *start.app;
        QTRY_VERIFY(app.find<MainAppLayout>() != nullptr);
        // Collection must be on for the reports below to be recorded. No app_settings record is
        // planted, so the switch reads as on.
        QVERIFY(CrashlyticsService::isCollectionEnabled());
        const qsizetype before = recording.crash->reports.size();

        auto* button = new QPushButton(QStringLiteral("Boom"), app.find<MainAppLayout>());
        // The slot throws from inside a Qt signal emission. The count rising by exactly one shows
        // that the toolkit hook took it and that the click returned.
        QObject::connect(button, &QPushButton::clicked, [] { throw std::runtime_error("slot failed"); });
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(recording.crash->reports.size(), before + 1);
        const auto& uiError = recording.crash->reports.last().error;
        QVERIFY(uiError && uiError->value.contains(QLatin1String("slot failed")));
        QCOMPARE(uiError->level, CrashLevel::fatal);

        // The task from failing already holds its exception. Launching it must bring a second
        // fatal report carrying its message.
        launch(failing("awaited failure"));
        QTRY_COMPARE(recording.crash->reports.size(), before + 2);
        QVERIFY(recording.crash->reports.last().error->value.contains(QLatin1String("awaited failure")));
        QCOMPARE(recording.crash->reports.last().error->level, CrashLevel::fatal);

        // Still alive: the sidebar switches screens.
        QTest::mouseClick(app.find<MainAppLayout>()->findChild<QWidget*>(QStringLiteral("navItem4")), Qt::LeftButton);
        QTRY_COMPARE(app.find<MainAppLayout>()->contentScreen()->objectName(), QStringLiteral("settingsScreen"));
    }

    void onlyCriticalQtMessagesAreToolkitErrors() {
        RecordedStart start;
        RecordingServices& recording = start.recording;
        RunningApp& app = *start.app;
        QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());
        const qsizetype before = recording.crash->reports.size();
        // The warning goes first and the event loop gets a turn, so any report it caused would
        // already be counted when the single report for the critical message is awaited.
        qWarning("an ordinary warning");
        QTest::qWait(0);
        qCritical("a critical message");
        QTRY_COMPARE(recording.crash->reports.size(), before + 1);
        QVERIFY(recording.crash->reports.last().error->value.contains(QLatin1String("a critical message")));
    }

    // The background check at start reports while the updater starts: a newer version
    // gets its dialog over the window, any other result none.
    void theBackgroundCheckAtStartShowsOnlyANewerVersion_data() {
        QTest::addColumn<UpdateCheckStatus>("status");
        QTest::addColumn<bool>("shown");
        // Only updateAvailable should bring a dialog. The failed row carries an error text, and
        // that must bring none either.
        QTest::newRow("newer version") << UpdateCheckStatus::updateAvailable << true;
        QTest::newRow("up to date") << UpdateCheckStatus::upToDate << false;
        QTest::newRow("check failed") << UpdateCheckStatus::failed << false;
    }
    void theBackgroundCheckAtStartShowsOnlyANewerVersion() {
        QFETCH(UpdateCheckStatus, status);
        QFETCH(bool, shown);
        ScreenTestScope scope;
        scope.store.plant({{"hasSeenOnboarding", true}});
        ServiceLog log;
        StartUpServices services = log.services();
        // The updater step emits checkFinished itself with the row's status, as a background check
        // finishing during start-up would. Versions and error text are the same in every row, so
        // status alone decides.
        services.initializeUpdater = [status]() -> QCoro::Task<void> {
            UpdateCheckResult result;
            result.status = status;
            result.mode = UpdateCheckMode::background;
            result.currentVersion = QStringLiteral("1.0.0");
            result.latestVersion = QStringLiteral("1.2.0");
            result.error = QStringLiteral("offline");
            emit UpdateService::updater().checkFinished(result);
            co_return;
        };
        StartUpServicesOverride override(services);
        RunningApp app(scope);
        QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());

        QList<UpdateResultDialog*> dialogs;
        // The search covers every application widget, not only the view's children, so a dialog
        // parented elsewhere or left top-level is still counted.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<UpdateResultDialog*>(widget)) {
                dialogs.append(dialog);
            }
        }
        QCOMPARE(dialogs.size(), shown ? 1 : 0);
        if (shown) {
            QVERIFY(dialogs.first()->isVisible());
            QCOMPARE(dialogs.first()->parentWidget(), app.view->window());
            QVERIFY(dialogs.first()->texts().message.contains(QStringLiteral("1.2.0")));
            // reject hides the dialog before the test ends.
            dialogs.first()->reject();
        }
    }

    void theHooksAreUndoneWhenTheAppGoes() {
        ScreenTestScope scope;
        // qInstallMessageHandler returns the previous handler, so installing null and at once
        // reinstalling it reads the current one without changing it.
        const QtMessageHandler before = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(before);
        {
            ServiceLog services;
            StartUpServicesOverride override(services.services());
            RunningApp app(scope);
            QTRY_VERIFY(app.runtime() && app.runtime()->isStarted());
        }
        // The inner block has already destroyed the view, override and services. Reinstalling
        // before must return before itself, showing the app's handler is gone, and the UI error
        // hook must be empty.
        QVERIFY(qInstallMessageHandler(before) == before);
        QVERIFY(embedding::Application::setUiErrorHook(nullptr) == nullptr);
    }
};

// A Q_OBJECT class declared in a .cpp needs its generated .moc file included after it, which is
// why that include follows this line.
SABLEFIN_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
