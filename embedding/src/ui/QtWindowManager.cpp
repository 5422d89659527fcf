#include "embedding/plugins/QtWindowManager.hpp"

#include "embedding/plugins/QtScreenInfo.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWindow>

#include <coroutine>
#include <stdexcept>

namespace embedding {

namespace {

// Resumes on the next turn of the event loop, as a reply of the platform would arrive.
auto nextTurn(QObject* context) {
    struct Awaiter {
        QObject* context;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const {
            QMetaObject::invokeMethod(context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{context};
}

}  // namespace

QtWindowManager::QtWindowManager(QWidget* window, std::shared_ptr<ScreenInfo> screens)
    : m_window(window), m_screens(std::move(screens)) {}

QWidget& QtWindowManager::window() {
    if (!m_window) {
        throw std::runtime_error("the window is gone");
    }
    return *m_window;
}

QCoro::Task<void> QtWindowManager::ensureInitialized() {
    window();
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::waitUntilReadyToShow() {
    // A native window exists once winId() made it; shaping it before show keeps the first
    // frame the user sees the final one.
    window().winId();
    co_await nextTurn(QCoreApplication::instance());
}

namespace {

// Changing a top-level widget's flags hides it: show it again when it was shown.
void setFlagsKeepingVisibility(QWidget& w, Qt::WindowFlags flags) {
    if (w.windowFlags() == flags) {
        return;
    }
    const bool wasVisible = w.isVisible();
    w.setWindowFlags(flags);
    if (wasVisible) {
        w.show();
    }
}

Qt::WindowFlags titleBarFlags(TitleBarStyle style, bool windowButtonsVisible) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (windowButtonsVisible) {
        flags |= Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    }
    if (style == TitleBarStyle::hidden) {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

}  // namespace

QCoro::Task<void> QtWindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
    QWidget& w = window();
    setFlagsKeepingVisibility(w, titleBarFlags(style, windowButtonsVisible) | (w.windowFlags() & Qt::Tool));
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<bool> QtWindowManager::isFullScreen() {
    const bool result = window().isFullScreen();
    co_await nextTurn(QCoreApplication::instance());
    co_return result;
}

QCoro::Task<void> QtWindowManager::setFullScreen(bool fullScreen) {
    QWidget& w = window();
    w.setWindowState(fullScreen ? (w.windowState() | Qt::WindowFullScreen) : (w.windowState() & ~Qt::WindowFullScreen));
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<bool> QtWindowManager::isMaximized() {
    const bool result = window().isMaximized();
    co_await nextTurn(QCoreApplication::instance());
    co_return result;
}

QCoro::Task<void> QtWindowManager::unmaximize() {
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<bool> QtWindowManager::isMinimized() {
    const bool result = window().isMinimized();
    co_await nextTurn(QCoreApplication::instance());
    co_return result;
}

QCoro::Task<void> QtWindowManager::restore() {
    QWidget& w = window();
    const Qt::WindowStates others = w.windowState() & ~Qt::WindowMinimized;
    // An iconified X11 window comes back only when it is mapped again: clearing the state
    // flag alone leaves it in the task bar.
    if (others == Qt::WindowNoState) {
        w.showNormal();
    } else {
        w.setWindowState(others);
        w.show();
    }
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::setSize(QSize size) {
    window().resize(size);
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::center() {
    QWidget& w = window();
    const DisplayInfo display = m_screens ? m_screens->displayUnderCursor() : QtScreenInfo().displayUnderCursor();
    const QRect area = display.visibleFrame.isValid() ? display.visibleFrame : display.frame;
    if (area.isValid()) {
        // The frame (with the title bar a window manager adds) is what must sit centred;
        // before the first show the frame is not known yet and equals the client area.
        const QRect frame = w.frameGeometry();
        const QRect client = w.geometry();
        const QSize frameSize = frame.size().expandedTo(client.size());
        QRect target(QPoint(0, 0), frameSize);
        target.moveCenter(area.center());
        // Keep the frame's top-left inside the area when the window is larger than it.
        target.moveLeft(qMax(target.left(), area.left()));
        target.moveTop(qMax(target.top(), area.top()));
        w.move(target.topLeft());  // QWidget::move places the frame
    }
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::setMinimumSize(QSize size) {
    window().setMinimumSize(size);
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::setBackgroundColor(QColor color) {
    QWidget& w = window();
    // Without a compositor a translucent window shows black: an alpha below 255 is only
    // honoured where the platform composites windows.
    QPalette palette = w.palette();
    palette.setColor(QPalette::Window, color);
    w.setPalette(palette);
    w.setAutoFillBackground(color.alpha() == 255);
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::setSkipTaskbar(bool skip) {
    QWidget& w = window();
    // Qt has no portable switch; a tool window is left out of task bars by window managers.
    setFlagsKeepingVisibility(w, skip ? (w.windowFlags() | Qt::Tool) : (w.windowFlags() & ~Qt::WindowType(Qt::Tool & ~Qt::Window)));
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::setTitle(QString title) {
    window().setWindowTitle(title);
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::show() {
    window().show();
    co_await nextTurn(QCoreApplication::instance());
}

QCoro::Task<void> QtWindowManager::focus() {
    QWidget& w = window();
    w.raise();
    w.activateWindow();
    co_await nextTurn(QCoreApplication::instance());
}

std::shared_ptr<QtWindowManager> QtWindowManager::registerWith(PluginRegistrar& registrar, QWidget* window,
                                                               std::shared_ptr<ScreenInfo> screens) {
    auto plugin = std::make_shared<QtWindowManager>(window, std::move(screens));
    registrar.publish<WindowManager>(plugin);
    return plugin;
}

}  // namespace embedding
