#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace embedding {

/// The application object of a process that runs `App`: a QApplication whose event
/// delivery catches what an event handler or slot throws and hands it to the toolkit-error
/// hook, so no exception unwinds through Qt's event loop. The host makes this one (tests
/// too, through SABLEFIN_TEST_MAIN), and `App`'s entry installs the hook.
///
///     embedding::Application application(argc, argv);
///     embedding::Application::setUiErrorHook([](std::exception_ptr error) { ... });
class Application : public QApplication {
    Q_OBJECT
public:
    using UiErrorHook = std::function<void(std::exception_ptr error)>;

    Application(int& argc, char** argv);

    /// The hook for exceptions caught in event delivery; returns the one it replaces.
    /// Without a hook the error is printed and the event counts as not handled.
    static UiErrorHook setUiErrorHook(UiErrorHook hook);

    /// The running application, when it is one of these.
    static Application* instance();

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace embedding
