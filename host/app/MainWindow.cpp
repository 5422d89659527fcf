/*
 * Builds the main window centred on the primary screen; awakeFromNib then installs the AppView
 * that runs App's entry, registers the platform plugins and opens the compression channel served
 * by the window's own handler. appView finds the view again by casting the central widget.
 */
#include "MainWindow.hpp"

#include "Plugins.hpp"

#include "entry/AppEntry.hpp"

#include <QApplication>
#include <QScreen>

namespace host {

MainWindow::MainWindow(embedding::AppEntryFunction entry, QWidget* parent)
    : QMainWindow(parent), m_entry(entry != nullptr ? entry : &sablefinAppMain) {
    QRect frame = kInitialFrame;
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // Without a primary screen the frame keeps kInitialFrame's origin at 0,0.
        frame.moveCenter(screen->availableGeometry().center());
    }
    setGeometry(frame);
}

void MainWindow::awakeFromNib() {
    auto* view = new embedding::AppView(m_entry);
    const QRect frame = geometry();
    setCentralWidget(view);
    // Installing the view must not move or resize the window.
    setGeometry(frame);
    registerPlugins(view->pluginRegistry(), this);
    openCompressionChannel(view->messenger(), m_compressionHandler);
}

embedding::AppView* MainWindow::appView() const {
    // Null before awakeFromNib, or when the central widget is not an AppView.
    return qobject_cast<embedding::AppView*>(centralWidget());
}

void MainWindow::bringForward() {
    // A minimized window is restored first, so that raise and activateWindow act on a visible
    // window.
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

}  // namespace host
