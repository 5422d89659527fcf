/*
 * A QApplication that catches any exception leaving an event handler and passes it to one
 * process-wide hook, or logs it when no hook is set.
 */
#include "embedding/Application.hpp"

#include <utility>

namespace embedding {

namespace {
Application::UiErrorHook g_hook;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::UiErrorHook Application::setUiErrorHook(UiErrorHook hook) {
    // Returns the hook it replaces, so a caller can put the previous one back.
    return std::exchange(g_hook, std::move(hook));
}

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (g_hook) {
            // The hook itself must not let a second error out either.
            try {
                g_hook(std::current_exception());
            } catch (...) {
                qWarning("The toolkit-error hook failed");
            }
        } else {
            qWarning("An event handler failed and no toolkit-error hook is installed");
        }
        // The event counts as not handled, and the event loop keeps running.
        return false;
    }
}

}  // namespace embedding
