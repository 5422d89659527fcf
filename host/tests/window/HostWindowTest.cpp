// The main window and the delegate around a stand-in for App's entry.
#include "AppDelegate.hpp"
#include "CompressionHandler.hpp"
#include "MainWindow.hpp"
#include "Plugins.hpp"
#include "support/ChannelCall.hpp"
#include "support/Fixtures.hpp"

#include "embedding/Application.hpp"
#include "embedding/plugins/DropTarget.hpp"
#include "embedding/plugins/FilePicker.hpp"
#include "embedding/plugins/KeyValueStore.hpp"
#include "embedding/plugins/PackageInfo.hpp"
#include "embedding/plugins/ScreenInfo.hpp"
#include "embedding/plugins/UrlOpener.hpp"
#include "embedding/plugins/WindowManager.hpp"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

using embedding::EncodableValue;
using namespace host::testing;

namespace {

// Counts standInEntry calls across all tests, so a test compares against the count it read
// beforehand, never against a fixed number.
int g_entryCalls = 0;

// Asks for far more room than the window has, as a real screen would.
void standInEntry(embedding::AppView& view) {
    // The label becomes the view's root widget. Its minimum and resized sizes let the frame test
    // check that installing this content leaves the window's geometry as it was.
    ++g_entryCalls;
    auto* root = new QLabel(QStringLiteral("App"));
    root->setMinimumSize(300, 200);
    root->resize(1600, 1200);
    view.setRootWidget(root);
}

}  // namespace

class HostWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Points XDG_CONFIG_HOME into m_dir for every test function, so anything read from or written
    // to the configuration home lands in the temporary directory. It is restored in
    // cleanupTestCase.
    std::unique_ptr<EnvironmentScope> m_config;

private slots:
    void initTestCase() {
        m_config = std::make_unique<EnvironmentScope>("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
    }
    void cleanupTestCase() { m_config.reset(); }

    // Exactly fourteen keys are expected, in the order of host::kPluginKeys. Each plugin interface
    // is then looked up to check which publisher registered it.
    void pluginsAreRegisteredInOrderEachUnderItsKey() {
        host::MainWindow window(&standInEntry);
        window.awakeFromNib();
        const embedding::PluginRegistry& registry = window.appView()->pluginRegistry();
        const std::vector<std::string> keys = registry.keys();
        QCOMPARE(keys.size(), std::size_t{14});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            QCOMPARE(keys[i], std::string(host::kPluginKeys[i]));
        }
        QCOMPARE(registry.publisherOf<embedding::DropTarget>(), std::string("DesktopDropPlugin"));
        QCOMPARE(registry.publisherOf<embedding::FilePicker>(), std::string("FilePickerPlugin"));
        QCOMPARE(registry.publisherOf<embedding::PackageInfo>(), std::string("PackageInfoPlugin"));
        QCOMPARE(registry.publisherOf<embedding::ScreenInfo>(), std::string("ScreenRetrieverPlugin"));
        QCOMPARE(registry.publisherOf<embedding::KeyValueStore>(), std::string("SharedPreferencesPlugin"));
        QCOMPARE(registry.publisherOf<embedding::UrlOpener>(), std::string("UrlLauncherPlugin"));
        QCOMPARE(registry.publisherOf<embedding::WindowManager>(), std::string("WindowManagerPlugin"));
    }

    // The entry runs after awakeFromNib returns, so QTRY_COMPARE serves events until the call
    // count rises by one. The geometry is checked before and after that point against the initial
    // frame.
    void installingTheViewKeepsTheFrame() {
        host::MainWindow window(&standInEntry);
        const QRect before = window.geometry();
        QCOMPARE(before.size(), host::MainWindow::kInitialFrame.size());
        window.awakeFromNib();
        QCOMPARE(window.geometry(), before);
        const int calls = g_entryCalls;
        QTRY_COMPARE(g_entryCalls, calls + 1);
        QCOMPARE(window.geometry(), before);
    }

    // Before applicationDidFinishLaunching, the compression channel already answers: compress
    // without arguments gets INVALID_ARGS, and an unknown method gets not-implemented. The
    // launch-at-login channel has no handler yet. After launch, the sequence isEnabled, enable,
    // isEnabled, disable shows the state turn from false to true.
    void theCompressionChannelServesBeforeLaunchingHasFinished() {
        host::MainWindow window(&standInEntry);
        window.awakeFromNib();
        host::AppDelegate delegate(m_dir.filePath("bin/Sablefin"));
        embedding::Messenger& messenger = window.appView()->messenger();

        // Served at once: the answer to bad arguments, not "not implemented".
        const embedding::MethodReply early = call(messenger, host::CompressionHandler::kChannel, "compress");
        QCOMPARE(early.errorCode(), std::string("INVALID_ARGS"));
        QVERIFY(call(messenger, host::CompressionHandler::kChannel, "other").isNotImplemented());
        QVERIFY(call(messenger, host::LaunchAtLogin::kChannel, "isEnabled").isNotImplemented());

        delegate.applicationDidFinishLaunching(window);
        QVERIFY(delegate.hasLaunchAtLoginChannel());
        QCOMPARE(call(messenger, host::LaunchAtLogin::kChannel, "isEnabled").value(), EncodableValue(false));
        QCOMPARE(call(messenger, host::LaunchAtLogin::kChannel, "enable").value(), EncodableValue(true));
        QCOMPARE(call(messenger, host::LaunchAtLogin::kChannel, "isEnabled").value(), EncodableValue(true));
        QCOMPARE(call(messenger, host::LaunchAtLogin::kChannel, "disable").value(), EncodableValue(true));
    }

    // Once the delegate is destroyed, a launch-at-login call gets the NO_REPLY error code rather
    // than a value, and it does not hit the TEST_TIMEOUT of call.
    void aCallAfterTheDelegateIsGoneIsNotAnswered() {
        host::MainWindow window(&standInEntry);
        window.awakeFromNib();
        auto delegate = std::make_unique<host::AppDelegate>(m_dir.filePath("bin/Sablefin"));
        delegate->applicationDidFinishLaunching(window);
        delegate.reset();
        const embedding::MethodReply reply = call(window.appView()->messenger(), host::LaunchAtLogin::kChannel, "enable");
        QCOMPARE(reply.errorCode(), std::string("NO_REPLY"));
    }

    // QTRY_VERIFY keeps serving events because leaving the minimised state is applied by the
    // window system asynchronously.
    void aSecondStartBringsTheWindowForward() {
        host::MainWindow window(&standInEntry);
        window.awakeFromNib();
        window.showMinimized();
        window.bringForward();
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }
    // Last: it runs the event loop to its end.
    void closingTheWindowEndsTheEventLoop() {
        host::MainWindow window(&standInEntry);
        window.awakeFromNib();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(0, &window, &QWidget::close);
        // The 20-second guard exits with 3, so the comparison with 0 fails if closing the window
        // never ended the loop.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });  // only if it does not end
        QCOMPARE(QApplication::exec(), 0);
    }
};

// The quit-on-last-window-closed setting comes from the delegate before any test runs;
// closingTheWindowEndsTheEventLoop depends on it.
int main(int argc, char** argv) {
    embedding::Application application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(host::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    HostWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HostWindowTest.moc"
