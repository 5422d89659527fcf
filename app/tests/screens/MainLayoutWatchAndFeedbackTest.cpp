/*
 * Runs the main layout in a full window over a temporary file tree with the real engine. It checks
 * behaviour that spans screens: watched folders work without the Watch screen, the watcher waits
 * for the start-up output-folder check, and Feedback is rebuilt empty after leaving it. The
 * Fixture wires a messenger that answers the launch-at-login channel and installs the test scope
 * into its container. It builds the layout only in show, after the stored settings are planted.
 * Real files are written, and QTRY waits of up to 30 seconds poll for the engine's output.
 */
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/engine/EngineRunner.hpp"
#include "embedding/Messenger.hpp"
#include "features/feedback/screens/FeedbackScreen.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/settings/models/AppSettings.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "support/FileTree.hpp"
#include "support/RecordingServices.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"
#endif

using namespace app;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The main layout in a window, as the splash leaves it, over a throw-away tree with the
// real engine and short watcher waits.
class Fixture {
public:
    Fixture() {
        // Any call on the launch-at-login channel is answered with false.
        messenger.setHandler(LaunchAtLoginChannel::kName,
                             [](const embedding::MethodCall&, embedding::MethodResponder responder) {
                                 responder.success(false);
                             });
        scope.install(container);
    }
    // The layout is deleted before the members, while the container and scopes it was built on
    // still exist. Deleting it also detaches it from the window, so the window's own teardown does
    // not free it again.
    ~Fixture() { delete layout; }

    // The store is planted before the layout is built, so the layout reads these settings at
    // start. Zero margins let it fill the window.
    void show(const Json& stored) {
        scope.store.plant(stored);
        layout = new MainAppLayout(container, &window);
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(layout);
        window.resize(1100, 750);
        window.show();
    }
    void select(int index) { container.get(selectedNavIndexProvider).setState(index); }

    testing::ScreenTestScope scope;
    testing::RecordingServices services;
    testing::FileTree tree;
    embedding::Messenger messenger;
    // Constructed after messenger, which it takes a pointer to, because members are built in
    // declaration order.
    testing::LaunchAtLoginScope launchAtLogin{&messenger};
    testing::EngineScope engine{testing::realEnginePath()};
    testing::WatcherTimingsScope timings{WatcherTimings{20ms, 100ms, 100ms, 10ms}};
    // Declared after the scopes, so the container is destroyed before them.
    ProviderContainer container;
    QWidget window;
    MainAppLayout* layout = nullptr;
};

}  // namespace

class MainLayoutWatchAndFeedbackTest : public QObject {
    Q_OBJECT

private slots:
    // A start at login never shows the Watch screen; the stored folders are watched anyway.
    void storedFoldersAreWatchedFromStartUp() {
        Fixture f;
        const QString watched = f.tree.folder("Shots");
        const QString output = f.tree.folder("out");
        Json settings = AppSettings().toJson();
        settings["outputFolder"] = output.toStdString();
        settings["targetFormats"] = Json::array({"auto"});
        Json folders = Json::array({WatchedFolder(QStringLiteral("shots"), watched).toJson().dump()});
        f.show({{"app_settings", settings.dump()}, {"watched_folders", folders}});
        // Right after show, the watcher is not yet in the container. It appears later without the
        // Watch screen ever being opened.
        QVERIFY(!f.container.contains(watcherProvider));

        QTRY_VERIFY(f.container.contains(watcherProvider));
        QTRY_VERIFY(f.container.get(folderWatcherServiceProvider).isWatching(QStringLiteral("shots")));
        testing::writeTestImage(watched + "/photo.jpg", "JPEG");
        // The output lands in a subfolder named after the watched folder. The long timeout leaves
        // room for the real engine.
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(output + "/Shots/photo.jpg").isNull(), 30000);
        // The selection stays on Compress, and no Watch screen widget is ever created.
        QCOMPARE(f.container.read(selectedNavIndexProvider), 0);
        QVERIFY(f.layout->findChild<QWidget*>(QStringLiteral("watchFoldersScreen")) == nullptr);
    }

    // Only the output folder the start-up test settled on receives the watched files.
    void theWatcherStartsAfterTheOutputFolderTest() {
        Fixture f;
        const QString watched = f.tree.folder("Shots");
        Json settings = AppSettings().toJson();
        // The stored output folder does not exist.
        settings["outputFolder"] = f.tree.path("gone").toStdString();  // no longer there
        settings["targetFormats"] = Json::array({"auto"});
        Json folders = Json::array({WatchedFolder(QStringLiteral("shots"), watched).toJson().dump()});
        // The image is on disk before show, so it is already waiting when watching starts.
        testing::writeTestImage(watched + "/photo.jpg", "JPEG");
        f.show({{"app_settings", settings.dump()}, {"watched_folders", folders}});

        const QString defaultOutput = f.scope.home() + "/Pictures/Sablefin/Output";
        // The file lands in the default output folder below the temporary home. So the watcher
        // used the folder the start-up check settled on, not the stored one.
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(defaultOutput + "/Shots/photo.jpg").isNull(), 30000);
        // The missing stored folder is not recreated.
        QVERIFY(!QFile::exists(f.tree.path("gone")));
    }

    void theFeedbackFormIsGoneAfterSwitchingAwayAndBack() {
        Fixture f;
        f.show(Json::object());
        f.select(3);
        QTRY_VERIFY(qobject_cast<FeedbackScreen*>(f.layout->contentScreen()) != nullptr);
        auto* title = f.layout->contentScreen()->findChild<QLineEdit*>(QStringLiteral("feedbackTitleField"));
        // Half-written text is left in the form before switching away.
        QTest::keyClicks(title, QStringLiteral("Half-written"));

        f.select(0);
        QTRY_VERIFY(qobject_cast<FeedbackScreen*>(f.layout->contentScreen()) == nullptr);
        f.select(3);
        QTRY_VERIFY(qobject_cast<FeedbackScreen*>(f.layout->contentScreen()) != nullptr);
        title = f.layout->contentScreen()->findChild<QLineEdit*>(QStringLiteral("feedbackTitleField"));
        // Coming back shows an empty title and exactly one FeedbackScreen, so the old form was
        // discarded rather than kept hidden.
        QCOMPARE(title->text(), QString());
        QCOMPARE(f.layout->findChildren<FeedbackScreen*>().size(), 1);
    }
};

SABLEFIN_TEST_MAIN(MainLayoutWatchAndFeedbackTest)
#include "MainLayoutWatchAndFeedbackTest.moc"
