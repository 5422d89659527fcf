#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

namespace embedding {

enum class TitleBarStyle { normal, hidden };

/// The host window's shape and state, as start-up sets them. Every call completes later on
/// the event loop (as a platform channel would); a failure is thrown from the task.
///
///     co_await manager.ensureInitialized();
///     co_await manager.waitUntilReadyToShow();
///     co_await manager.setSize({1100, 750});
///     co_await manager.center();     // on the display under the pointer
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual QCoro::Task<void> ensureInitialized() = 0;
    /// Completes once the window exists natively and may be shaped and shown.
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;

    virtual QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<void> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<void> unmaximize() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<void> restore() = 0;
    /// The client area's size, in logical units.
    virtual QCoro::Task<void> setSize(QSize size) = 0;
    /// Centres the window's frame (title bar included) within the visible frame of the
    /// display that holds the pointer, or the primary display when none does.
    virtual QCoro::Task<void> center() = 0;
    virtual QCoro::Task<void> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<void> setBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<void> setSkipTaskbar(bool skip) = 0;
    virtual QCoro::Task<void> setTitle(QString title) = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> focus() = 0;
};

}  // namespace embedding
