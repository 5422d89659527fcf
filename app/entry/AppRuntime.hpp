#pragma once

#include "core/async/UncaughtErrors.hpp"
#include "core/state/ProviderContainer.hpp"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <embedding/Application.hpp>

#include <exception>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace embedding {
class AppView;
class WindowManager;
}  // namespace embedding

namespace app {

class MyApp;

/// What `App` keeps for its run inside one view: the state container's root scope and the
/// error hooks. It lives as a child of the view and undoes its hooks when it goes.
class AppRuntime : public QObject {
    Q_OBJECT
public:
    explicit AppRuntime(embedding::AppView& view);
    ~AppRuntime() override;

    /// The runtime started in `view`, if any.
    static AppRuntime* of(const embedding::AppView& view);

    ProviderContainer& container() { return *m_container; }
    embedding::AppView& view() { return m_view; }

    /// Runs the start-up to the first screen (see the .cpp for the order).
    QCoro::Task<void> start();

    /// The analytics switch as start-up read it (nullopt before).
    std::optional<bool> analyticsSwitch() const { return m_analyticsSwitch; }
    bool isStarted() const { return m_started; }

    /// The window options, in the order they are applied.
    static QCoro::Task<void> applyWindowOptions(embedding::WindowManager& manager);

    /// The two error hooks (public for tests).
    static void onUiError(std::exception_ptr error);
    static void onPlatformError(std::exception_ptr error);

signals:
    /// Start-up reached the view tree.
    void started();

private:
    QCoro::Task<bool> readAnalyticsSwitch();
    void installErrorHooks();
    void restoreErrorHooks();

    embedding::AppView& m_view;
    std::unique_ptr<ProviderContainer> m_container;
    std::optional<bool> m_analyticsSwitch;
    bool m_started = false;
    bool m_hooksInstalled = false;
    UncaughtErrorHandler m_previousUncaught;
    embedding::Application::UiErrorHook m_previousUiError;
    QtMessageHandler m_previousMessages = nullptr;
    std::terminate_handler m_previousTerminate = nullptr;
};

}  // namespace app
