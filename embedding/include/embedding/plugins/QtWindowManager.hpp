/*
 * Declares the WindowManager that shapes one top-level QWidget, given with a ScreenInfo at
 * construction. Every operation returns a QCoro task that callers co_await, so size, state, title
 * and visibility requests look the same to `App` as any other plugin call. registerWith takes the
 * registrar a host asks for under kKey, with the same window and screens.
 */
#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/ScreenInfo.hpp"
#include "embedding/plugins/WindowManager.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace embedding {

/// Shapes a top-level QWidget. Centring asks `screens` where the pointer is.
class QtWindowManager final : public WindowManager {
public:
    static constexpr const char* kKey = "WindowManagerPlugin";

    QtWindowManager(QWidget* window, std::shared_ptr<ScreenInfo> screens);

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<void> setFullScreen(bool fullScreen) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<void> unmaximize() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> setSize(QSize size) override;
    // Places the window using the pointer's position from m_screens rather than always the primary
    // display.
    QCoro::Task<void> center() override;
    QCoro::Task<void> setMinimumSize(QSize size) override;
    QCoro::Task<void> setBackgroundColor(QColor color) override;
    QCoro::Task<void> setSkipTaskbar(bool skip) override;
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> focus() override;

    static std::shared_ptr<QtWindowManager> registerWith(PluginRegistrar& registrar, QWidget* window,
                                                         std::shared_ptr<ScreenInfo> screens);

private:
    QWidget& window();

    // QPointer becomes null when the window is destroyed, so the manager does not hold a dangling
    // pointer to it.
    QPointer<QWidget> m_window;
    // Shared ownership keeps the screen source alive for as long as this manager needs it.
    std::shared_ptr<ScreenInfo> m_screens;
};

}  // namespace embedding
