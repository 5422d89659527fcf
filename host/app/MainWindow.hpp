#pragma once

#include "CompressionHandler.hpp"

#include "embedding/AppView.hpp"

#include <QMainWindow>

namespace host {

/// The one main window. Its frame is the host's own; App sets size, title and state
/// through the window-manager plugin once it runs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// The window's frame before App shapes it.
    static constexpr QRect kInitialFrame{0, 0, 1100, 750};

    /// `entry` null: App's entry as linked into the program.
    explicit MainWindow(embedding::AppEntryFunction entry = nullptr, QWidget* parent = nullptr);

    /// Installs the view that runs App (keeping the frame), registers the plugins and opens
    /// the compression channel on the view's messenger. Call once, before the event loop.
    void awakeFromNib();

    /// The view installed by awakeFromNib (null before).
    embedding::AppView* appView() const;

    /// Brings the window forward, as a second start of the program asks.
    void bringForward();

private:
    embedding::AppEntryFunction m_entry;
    CompressionHandler m_compressionHandler;
};

}  // namespace host
