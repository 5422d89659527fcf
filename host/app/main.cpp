// The program `Sablefin`: one main window that runs App, with the host's two channels.
#include "AppDelegate.hpp"
#include "MainWindow.hpp"
#include "SingleInstance.hpp"

#include "core/engine/EngineRunner.hpp"
#include "embedding/Application.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    embedding::Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sablefin"));
    QApplication::setDesktopFileName(QStringLiteral("com.orrindale.sablefin"));
    QApplication::setQuitOnLastWindowClosed(host::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    // One running program per user: a second start brings the first one forward and ends.
    host::SingleInstance instance(QStringLiteral("com.orrindale.sablefin"));
    switch (instance.claim()) {
    case host::SingleInstance::Role::HandedOver:
        return 0;
    case host::SingleInstance::Role::Failed:
        std::fprintf(stderr, "Sablefin is running already but does not answer; try again in a moment.\n");
        return 1;
    case host::SingleInstance::Role::Primary:
        break;
    }

    host::AppDelegate delegate(QCoreApplication::applicationFilePath());
    host::MainWindow window;
    window.awakeFromNib();
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window, &host::MainWindow::bringForward);

    // App's services reach the host's channels through the view's messenger.
    embedding::Messenger& messenger = window.appView()->messenger();
    app::EngineRunner::setMessenger(&messenger);
    delegate.applicationDidFinishLaunching(window);
    app::LaunchAtLoginChannel::setMessenger(&messenger);

    const int status = QApplication::exec();
    app::EngineRunner::setMessenger(nullptr);
    app::LaunchAtLoginChannel::setMessenger(nullptr);
    return status;
}
