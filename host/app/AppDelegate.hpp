#pragma once

#include "LaunchAtLogin.hpp"

#include "embedding/AppView.hpp"
#include "embedding/MethodChannel.hpp"

#include <QObject>

#include <optional>

namespace host {

class MainWindow;

/// The application's delegate: opens the launch-at-login channel once launching has
/// finished, and holds it for its life.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// `executable` is what the autostart entry starts: the running program.
    explicit AppDelegate(QString executable, QObject* parent = nullptr);

    /// Launching has finished: opens the launch-at-login channel on the main window's view.
    /// Without a view there is no channel (App then counts the state as off).
    void applicationDidFinishLaunching(MainWindow& mainWindow);

    /// Whether closing the last window ends the program.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    bool hasLaunchAtLoginChannel() const { return m_launchAtLoginChannel.has_value(); }

private:
    void setupLaunchAtLoginChannel(embedding::AppView& view);

    LaunchAtLogin m_launchAtLogin;
    std::optional<embedding::MethodChannel> m_launchAtLoginChannel;
};

}  // namespace host
