/*
 * Captures screenshots of the feedback screen and the watch-folders screen, with its settings
 * dialog, each hosted alone in a ScreenWindow sized like the main layout's content area. The
 * feedback test points the feedback service at local HTTP servers. One answers 500 and then 201;
 * the other never answers. The service is re-initialized whenever the backend changes. The watch
 * test seeds the store with settings and three watched folders and answers the launch-at-login
 * channel. It runs a fake engine that hangs, so a scan stays on its first image, and kills that
 * process from its pid file at the end.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <csignal>

#include <signal.h>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/engine/EngineRunner.hpp"
#include "embedding/Messenger.hpp"
#include "features/feedback/screens/FeedbackScreen.hpp"
#include "features/feedback/services/SupabaseService.hpp"
#include "features/settings/models/AppSettings.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/screens/FolderSettingsDialog.hpp"
#include "features/watcher/screens/FolderFormatChip.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "features/watcher/screens/WatchFoldersScreen.hpp"
#include "features/watcher/screens/WatchedFolderRow.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/Screenshots.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "support/FileTree.hpp"
#include "support/HttpTestServer.hpp"
#include "support/RecordingServices.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"
#endif

using namespace app;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// A window of the main layout's content size around one screen, with its snack bars.
class ScreenWindow {
public:
    explicit ScreenWindow(ProviderContainer& container) {
        // Snack bars are hosted in this window, so they appear in its screenshots.
        container.get(snackBarProvider).setHost(&window);
        m_layout = new QVBoxLayout(&window);
        m_layout->setContentsMargins(0, 0, 0, 0);
        window.resize(860, 750);  // the 1100-wide window less the 240-wide sidebar
    }
    // Adds the screen and shows the window. It is called again after an earlier screen has been
    // deleted, so only one screen occupies the layout.
    void put(QWidget* screen) {
        m_layout->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;

private:
    QVBoxLayout* m_layout;
};

template <typename T>
T* child(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        // qFatal aborts the whole run, so callers never get null back.
        qFatal("no %s found", name);
    }
    return found;
}

QString shot(QWidget* widget, const char* name) {
    // Runs pending events so the latest text, focus and layout are painted before the capture.
    QCoreApplication::processEvents();
    const QString path = testing::saveScreenshot(widget, QString::fromLatin1(name));
    qInfo().noquote() << "screenshot:" << path;
    return path;
}

}  // namespace

class FeedbackAndWatchScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    // The application theme is applied once for every test, so the screenshots carry its styling.
    void initTestCase() { AppTheme::apply(*qApp); }

    void feedbackStates() {
        // Real durations: the snack bars stay up long enough to be photographed.
        testing::ScreenTestScope scope(1.0);
        testing::RecordingServices services;
        testing::HttpTestServer server;
        server.respondWith(500);
        testing::HttpTestServer silent;
        silent.neverAnswer();
        // Points the service at the given backend with a 60 s transfer timeout. Then resets and
        // re-initializes it so the new settings are used for the next send.
        const auto useBackend = [](const testing::HttpTestServer& backend) {
            ServiceSettings settings = testing::servicesOff();
            settings.supabaseUrl = backend.url().toString();
            settings.supabaseAnonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.anon.key");
            settings.transferTimeout = 60s;
            ServiceSettings::setCurrentForTesting(settings);
            SupabaseService::resetForTesting();
            testing::await(SupabaseService::initialize());
        };
        // Fills all three fields with valid values; the description must have focus before typing
        // into it.
        const auto fill = [](QWidget* screen) {
            QTest::keyClicks(child<QLineEdit>(screen, "feedbackEmailField"), QStringLiteral("me@example.com"));
            QTest::keyClicks(child<QLineEdit>(screen, "feedbackTitleField"), QStringLiteral("Dark mode"));
            child<QPlainTextEdit>(screen, "feedbackDescriptionField")->setFocus();
            QTest::keyClicks(child<QPlainTextEdit>(screen, "feedbackDescriptionField"),
                             QStringLiteral("Please add a dark mode for late-night sessions."));
        };
        useBackend(server);
        ProviderContainer container;
        scope.install(container);
        ScreenWindow host(container);
        // Counts the snack bars shown, used to wait for each response.
        QSignalSpy shown(&container.get(snackBarProvider), &SnackBarPresenter::shown);
        auto* screen = new FeedbackScreen(container, &host.window);
        host.put(screen);
        shot(&host.window, "feedback-empty");

        // An address without an @ and a short description, submitted to show the validation
        // messages.
        QTest::keyClicks(child<QLineEdit>(screen, "feedbackEmailField"), QStringLiteral("me.example.com"));
        child<QPlainTextEdit>(screen, "feedbackDescriptionField")->setFocus();
        QTest::keyClicks(child<QPlainTextEdit>(screen, "feedbackDescriptionField"), QStringLiteral("Too short"));
        QTest::mouseClick(child<QPushButton>(screen, "feedbackSubmitButton"), Qt::LeftButton);
        shot(&host.window, "feedback-validation");

        child<QLineEdit>(screen, "feedbackEmailField")->clear();
        child<QPlainTextEdit>(screen, "feedbackDescriptionField")->clear();
        fill(screen);
        // The backend answers 500, so the first snack bar is the error.
        QTest::mouseClick(child<QPushButton>(screen, "feedbackSubmitButton"), Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 1);
        shot(&host.window, "feedback-error-snack");

        server.respondWith(201);
        // Sent again without refilling, after switching the server to 201, so the second snack bar
        // is the thank-you.
        QTest::mouseClick(child<QPushButton>(screen, "feedbackSubmitButton"), Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 2);
        shot(&host.window, "feedback-thank-you-snack");
        delete screen;
        // Hides the thank-you snack bar so it does not carry into the next screen.
        container.get(snackBarProvider).hide();

        useBackend(silent);
        screen = new FeedbackScreen(container, &host.window);
        host.put(screen);
        fill(screen);
        QTest::mouseClick(child<QPushButton>(screen, "feedbackSubmitButton"), Qt::LeftButton);
        // Waits until the silent server has the request, so the screen is captured while still
        // waiting for a reply.
        QTRY_COMPARE(silent.requests().size(), 1);
        shot(&host.window, "feedback-submitting");
        delete screen;
    }

    void watchStates() {
        testing::ScreenTestScope scope;
        testing::RecordingServices services;
        testing::FileTree tree;
        embedding::Messenger messenger;
        messenger.setHandler(LaunchAtLoginChannel::kName,
                             [](const embedding::MethodCall& call, embedding::MethodResponder responder) {
                                 // Answers true to isEnabled and enable and false to any other
                                 // method.
                                 responder.success(call.method == "isEnabled" || call.method == "enable");
                             });
        testing::LaunchAtLoginScope launchAtLogin(&messenger);
        testing::WatcherTimingsScope timings(WatcherTimings{20ms, 50ms, 50ms, 10ms});
        // An engine that never finishes keeps the first scan at its first image.
        const QString pidFile = tree.path("engine.pid");
        // The fake engine is given the path of a pid file, which the test later waits for and
        // reads.
        testing::EnvironmentScope environment("FAKE_ENGINE_PID_FILE", pidFile);
        testing::EngineScope engine(testing::fakeEngine("hang"));

        const QString output = tree.folder("out");
        Json appSettings = AppSettings().toJson();
        // Default settings with only the output folder changed.
        appSettings["outputFolder"] = output.toStdString();
        const QString shots = tree.folder("Pictures/Screenshots");
        for (int i = 0; i < 4; ++i) {
            testing::writeTestImage(shots + QStringLiteral("/shot-%1.png").arg(i), "PNG");
        }
        // An output of shot-0 already exists before the screen loads.
        testing::writeTestImage(tree.folder("out/Screenshots") + "/shot-0.png", "PNG");
        const QString longPath =
            tree.folder("Projects/client-work/2026/winter-campaign/product-photography/retouched-final-exports");
        const QString exports = tree.folder("Design/Exports");
        Json list = Json::array();
        // Three folders: a with the max preset, b with its defaults, and c with webp and avif and
        // its own output folder.
        list.push_back(WatchedFolder(QStringLiteral("a"), shots, false, true, std::nullopt, CompressionPreset::max)
                           .toJson()
                           .dump());
        list.push_back(WatchedFolder(QStringLiteral("b"), longPath, false, false).toJson().dump());
        list.push_back(WatchedFolder(QStringLiteral("c"), exports, false, true, std::nullopt, std::nullopt, true,
                                     QStringList{QStringLiteral("webp"), QStringLiteral("avif")},
                                     tree.folder("web"))
                           .toJson()
                           .dump());

        {
            ProviderContainer container;
            scope.install(container);
            scope.store.plant({{"app_settings", appSettings.dump()}});
            ScreenWindow host(container);
            auto* screen = new WatchFoldersScreen(container, &host.window);
            host.put(screen);
            testing::await(container.get(watcherProvider).loaded());
            shot(&host.window, "watch-empty");
            delete screen;
        }

        ProviderContainer container;
        scope.install(container);
        // The second container loads the three folders and the auto-start flag.
        scope.store.plant({{"app_settings", appSettings.dump()}, {"watched_folders", list}, {"auto_start_enabled", true}});
        testing::await(container.get(settingsProvider).loaded());
        ScreenWindow host(container);
        auto* screen = new WatchFoldersScreen(container, &host.window);
        host.put(screen);
        QTRY_COMPARE(screen->findChildren<WatchedFolderRow*>().size(), 3);
        // The hanging engine keeps the first folder at 1/4; the pid file then confirms the engine
        // process is running before the shot.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(screen->findChildren<WatchedFolderRow*>().at(0), "folderProgressText")
                                      ->text(),
                                  QStringLiteral("1/4"), 10000);
        QTRY_VERIFY(QFile::exists(pidFile));
        shot(&host.window, "watch-folders");

        // Row 2, the folder with its own formats, opens the dialog with its overrides shown.
        QTest::mouseClick(child<QToolButton>(screen->findChildren<WatchedFolderRow*>().at(2), "folderSettingsButton"),
                          Qt::LeftButton);
        FolderSettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<FolderSettingsDialog*>()) != nullptr);
        shot(dialog, "folder-settings-overrides");
        // Clicking both chips deselects them, giving the no-format state.
        QTest::mouseClick(child<FolderFormatChip>(dialog, "formatChip_webp"), Qt::LeftButton);
        QTest::mouseClick(child<FolderFormatChip>(dialog, "formatChip_avif"), Qt::LeftButton);
        shot(dialog, "folder-settings-no-format");
        // Rejected, so nothing is saved, and the dialog is gone before the next one opens.
        dialog->reject();
        QTRY_VERIFY(screen->findChild<FolderSettingsDialog*>() == nullptr);

        // Row 1 has no overrides, so its dialog shows the global settings.
        QTest::mouseClick(child<QToolButton>(screen->findChildren<WatchedFolderRow*>().at(1), "folderSettingsButton"),
                          Qt::LeftButton);
        QTRY_VERIFY((dialog = screen->findChild<FolderSettingsDialog*>()) != nullptr);
        shot(dialog, "folder-settings-global");
        dialog->reject();
        QTRY_VERIFY(screen->findChild<FolderSettingsDialog*>() == nullptr);
        delete screen;

        // The engine this test started never ends by itself.
        QFile pid(pidFile);
        // Reads the pid the fake engine wrote and kills that process with SIGKILL.
        if (pid.open(QIODevice::ReadOnly)) {
            ::kill(static_cast<pid_t>(pid.readAll().trimmed().toLongLong()), SIGKILL);
        }
    }
};

SABLEFIN_TEST_MAIN(FeedbackAndWatchScreenshotsTest)
#include "FeedbackAndWatchScreenshotsTest.moc"
