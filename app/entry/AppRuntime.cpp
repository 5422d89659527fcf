#include "entry/AppRuntime.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/CrashlyticsService.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "entry/AnalyticsSwitch.hpp"
#include "entry/AppEntry.hpp"
#include "entry/MyApp.hpp"
#include "entry/StartUpServices.hpp"
#include "features/settings/screens/UpdateDialogs.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"

#include <QApplication>
#include <QLocale>
#include <QThread>

#include <embedding/AppView.hpp>

#include <atomic>
#include <stdexcept>

namespace app {

namespace {

QtMessageHandler g_previousMessages = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
thread_local bool g_inMessageHook = false;

// Critical and fatal Qt messages are toolkit errors; ordinary warnings are left alone so
// they do not flood the crash records.
void messageHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !g_inMessageHook) {
        g_inMessageHook = true;
        QString details = message;
        if (context.file) {
            details += QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(context.file)).arg(context.line);
        }
        if (QCoreApplication* application = QCoreApplication::instance();
            application && QThread::currentThread() == application->thread() && type != QtFatalMsg) {
            launch(CrashlyticsService::recordUiError(details));
        } else if (type == QtFatalMsg) {
            // The process ends when this returns: start the record now, as far as it gets.
            launch(CrashlyticsService::recordUiError(details));
        } else if (application) {
            QMetaObject::invokeMethod(
                application, [details] { launch(CrashlyticsService::recordUiError(details)); }, Qt::QueuedConnection);
        }
        g_inMessageHook = false;
    }
    if (g_previousMessages) {
        g_previousMessages(type, context, message);
    }
}

[[noreturn]] void terminateHook() {
    if (std::exception_ptr error = std::current_exception()) {
        qWarning().noquote() << "Terminating on an uncaught error:" << describeError(error);
        launch(CrashlyticsService::recordError(error, {}, true));
    }
    if (g_previousTerminate) {
        g_previousTerminate();
    }
    std::abort();
}

template <typename Step>
QCoro::Task<bool> guarded(const char* failureText, Step step) {
    try {
        co_await step();
        co_return true;
    } catch (...) {
        qWarning().noquote() << QString::fromUtf8(failureText) + describeError(std::current_exception());
        co_return false;
    }
}

constexpr char kRuntimeName[] = "appRuntime";

QCoro::Task<void> showAndFocus(std::shared_ptr<embedding::WindowManager> window) {
    co_await window->show();
    co_await window->focus();
}

}  // namespace

AppRuntime::AppRuntime(embedding::AppView& view)
    : QObject(&view), m_view(view), m_container(std::make_unique<ProviderContainer>()) {
    setObjectName(QLatin1String(kRuntimeName));
    usePluginRegistry(*m_container, view.pluginRegistry());
}

AppRuntime::~AppRuntime() {
    // Screens first: they listen to holders of the container.
    m_view.setRootWidget(nullptr);
    restoreErrorHooks();
}

AppRuntime* AppRuntime::of(const embedding::AppView& view) {
    return view.findChild<AppRuntime*>(QLatin1String(kRuntimeName), Qt::FindDirectChildrenOnly);
}

void AppRuntime::onUiError(std::exception_ptr error) {
    launch(CrashlyticsService::recordUiError(describeError(error)));
}

void AppRuntime::onPlatformError(std::exception_ptr error) {
    qWarning().noquote() << "Uncaught error:" << describeError(error);
    // Recorded as fatal and handled: the application goes on.
    CrashlyticsService::recordUncaughtError(std::move(error));
}

void AppRuntime::installErrorHooks() {
    if (m_hooksInstalled) {
        return;
    }
    m_hooksInstalled = true;
    if (embedding::Application::instance()) {
        m_previousUiError = embedding::Application::setUiErrorHook(&AppRuntime::onUiError);
    } else {
        qWarning("Errors of event handlers are not caught: the application object is not an embedding::Application");
    }
    m_previousMessages = qInstallMessageHandler(&messageHook);
    g_previousMessages = m_previousMessages;
    m_previousUncaught = setUncaughtErrorHandler(&AppRuntime::onPlatformError);
    m_previousTerminate = std::set_terminate(&terminateHook);
    g_previousTerminate = m_previousTerminate;
}

void AppRuntime::restoreErrorHooks() {
    if (!m_hooksInstalled) {
        return;
    }
    m_hooksInstalled = false;
    if (embedding::Application::instance()) {
        embedding::Application::setUiErrorHook(std::move(m_previousUiError));
    }
    qInstallMessageHandler(m_previousMessages);
    g_previousMessages = nullptr;
    setUncaughtErrorHandler(std::move(m_previousUncaught));
    std::set_terminate(m_previousTerminate);
    g_previousTerminate = nullptr;
}

QCoro::Task<bool> AppRuntime::readAnalyticsSwitch() {
    try {
        const std::optional<QString> stored =
            co_await m_container->get(preferenceStoreProvider).getString(QString(preferenceKeys::kAppSettings));
        const std::expected<bool, QString> enabled = analyticsSwitchFromText(stored);
        if (!enabled) {
            throw std::runtime_error(enabled.error().toStdString());
        }
        co_return *enabled;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Failed to read analytics setting: ") +
                                    describeError(std::current_exception());
        co_return true;
    }
}

QCoro::Task<void> AppRuntime::applyWindowOptions(embedding::WindowManager& manager) {
    co_await manager.setTitleBarStyle(embedding::TitleBarStyle::normal, true);
    // Each answer is named before it is tested (GCC 12 miscompiles a co_await inside an
    // if condition when the awaited task suspends).
    const bool fullScreen = co_await manager.isFullScreen();
    if (fullScreen) {
        co_await manager.setFullScreen(false);
    }
    const bool maximized = co_await manager.isMaximized();
    if (maximized) {
        co_await manager.unmaximize();
    }
    const bool minimized = co_await manager.isMinimized();
    if (minimized) {
        co_await manager.restore();
    }
    co_await manager.setSize(QSize(1100, 750));
    co_await manager.center();
    co_await manager.setMinimumSize(QSize(1000, 650));
    // The page colour, not "transparent": without a compositor a transparent X11 window is
    // black until the first frame.
    co_await manager.setBackgroundColor(QColor::fromRgba(AppTheme::kPageBackground));
    co_await manager.setSkipTaskbar(false);
    co_await manager.setTitle(QStringLiteral("Sablefin"));
}

// Start-up, in order. Every step that calls an outside service is guarded on its own: a
// failure prints one line and the next step runs, so the window and its screens always
// come up.
QCoro::Task<void> AppRuntime::start() {
    QPointer<AppRuntime> self = this;
    const StartUpServices services = StartUpServices::current();

    const bool enabled = co_await readAnalyticsSwitch();
    if (!self) {
        co_return;
    }
    m_analyticsSwitch = enabled;

    // The steps are named before they are awaited (GCC 12 destroys a lambda temporary
    // inside a co_await expression twice).
    auto crashRecords = [&] { return services.initializeCrashRecords(enabled); };
    auto analytics = [&] { return services.initializeAnalytics(enabled); };
    auto appOpen = [&] { return services.logAppOpen(); };
    co_await guarded("Failed to initialize crash records: ", crashRecords);
    co_await guarded("Failed to initialize analytics: ", analytics);
    co_await guarded("Failed to log app open: ", appOpen);
    if (!self) {
        co_return;
    }

    installErrorHooks();

    auto window = [this]() -> QCoro::Task<void> {
        std::shared_ptr<embedding::WindowManager> manager = m_container->get(windowManagerProvider).shared();
        co_await manager->ensureInitialized();
        co_await manager->waitUntilReadyToShow();
        co_await applyWindowOptions(*manager);
        // Shown and focused alongside the rest of start-up.
        launch(showAndFocus(manager));
    };
    co_await guarded("Failed to set up the window: ", window);
    if (!self) {
        co_return;
    }

    if (enabled) {
        auto crashReports = [&]() -> QCoro::Task<void> {
            services.startCrashReports();
            co_return;
        };
        co_await guarded("Failed to start crash reports: ", crashReports);
    }
    // The updater does not depend on the backend: each has its own guard.
    // The presenter listens before the updater starts, so a newer version found by the
    // background check at start is shown.
    m_container->get(updateDialogsProvider).setHost(m_view.window());
    auto backend = [&] { return services.initializeBackend(); };
    auto updater = [&] { return services.initializeUpdater(); };
    co_await guarded("Failed to initialize Supabase: ", backend);
    co_await guarded("Failed to initialize the updater: ", updater);
    if (!self) {
        co_return;
    }

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        AppTheme::apply(*application);
    }
    m_view.setRootWidget(new MyApp(*m_container));
    m_started = true;
    emit started();
}

}  // namespace app

extern "C" void sablefinAppMain(embedding::AppView& view) {
    if (app::AppRuntime::of(view)) {
        return;  // once per view
    }
    auto* runtime = new app::AppRuntime(view);
    app::launch(runtime->start());
}
