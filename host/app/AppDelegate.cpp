/*
 * Opens the launch-at-login method channel on the main window's view once launching has finished,
 * and passes each call on that channel, together with the delegate's LaunchAtLogin state, to
 * handleLaunchAtLogin.
 */
#include "AppDelegate.hpp"

#include "MainWindow.hpp"

#include <QPointer>

namespace host {

AppDelegate::AppDelegate(QString executable, QObject* parent)
    : QObject(parent), m_launchAtLogin(std::move(executable)) {}

void AppDelegate::applicationDidFinishLaunching(MainWindow& mainWindow) {
    if (embedding::AppView* view = mainWindow.appView()) {
        setupLaunchAtLoginChannel(*view);
    }
}

void AppDelegate::setupLaunchAtLoginChannel(embedding::AppView& view) {
    // emplace destroys any channel held before, so a second call leaves one live channel.
    m_launchAtLoginChannel.emplace(view.messenger(), LaunchAtLogin::kChannel);
    // A call after the delegate is gone gets no answer (the messenger then says so).
    m_launchAtLoginChannel->setMethodCallHandler(
        [delegate = QPointer<AppDelegate>(this)](const embedding::MethodCall& call,
                                                 embedding::MethodResponder responder) {
            // A QPointer becomes null once the delegate is destroyed, so a late call never reaches
            // a freed member.
            if (delegate) {
                handleLaunchAtLogin(delegate->m_launchAtLogin, call, responder);
            }
        });
}

}  // namespace host
