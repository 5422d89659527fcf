/*
 * End-to-end tests of the watch-folders screen in a real window. The Fixture wires a
 * ProviderContainer to a throw-away folder tree, stored settings that point output at an "out"
 * folder with target format "auto", the real engine, short watcher timings, and a recording
 * launch-at-login host on a messenger. Tests plant stored JSON before showing the screen, drive it
 * with mouse clicks and keys, then check widgets by object name, the watcher service's state, and
 * the records written back to the store. The store keeps each folder as a JSON string inside the
 * "watched_folders" array. Some tests drop real images into the watched folder and wait up to 30 s
 * for the engine's output or a fake engine's argument file.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/engine/EngineRunner.hpp"
#include "embedding/Messenger.hpp"
#include "features/settings/models/AppSettings.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "shared/widgets/ElidedLabel.hpp"
#include "features/watcher/screens/FolderSettingsDialog.hpp"
#include "features/watcher/screens/FolderFormatChip.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "features/watcher/screens/WatchFoldersScreen.hpp"
#include "features/watcher/screens/WatchedFolderRow.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "support/FileTree.hpp"
#include "support/RecordingServices.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <memory>
#endif

using namespace app;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// JSON values are compared as their text, which is also what a failure prints.
QString json(const Json& value) {
    // dump() gives compact text, so two values compare equal exactly when their serialised forms
    // match.
    return QString::fromStdString(value.dump());
}

// The host's side of the launch-at-login channel: records each call; may refuse changes.
struct RecordingLoginChannel {
    // enabled is what isEnabled answers. refusesChanges makes every other method reply with an
    // error and leaves enabled as it was.
    bool enabled = false;
    bool refusesChanges = false;
    QStringList calls;

    void install(embedding::Messenger& messenger) {
        messenger.setHandler(LaunchAtLoginChannel::kName,
                             [this](const embedding::MethodCall& call, embedding::MethodResponder responder) {
                                 // Every method name is recorded, isEnabled queries included, so a
                                 // test can check that an enable or disable was attempted.
                                 const QString method = QString::fromStdString(call.method);
                                 calls.append(method);
                                 if (method == QStringLiteral("isEnabled")) {
                                     responder.success(enabled);
                                     return;
                                 }
                                 if (refusesChanges) {
                                     responder.error("LOGIN_ITEM", "not allowed");
                                     return;
                                 }
                                 // Any accepted method other than isEnabled sets enabled to true
                                 // only for "enable"; "disable" or any other name clears it.
                                 enabled = method == QStringLiteral("enable");
                                 responder.success(true);
                             });
    }
};

// The watch-folders screen in a window: a watched folder "Shots" and an output folder in a
// throw-away tree, the real engine, a recording launch-at-login host, short watcher waits.
class Fixture {
public:
    // The settings are only prepared in `stored` here. They reach the store in show(), so a test
    // can still add "watched_folders" between constructing the fixture and showing the screen.
    Fixture() {
        watched = tree.folder("Shots");
        output = tree.folder("out");
        Json settings = AppSettings().toJson();
        settings["outputFolder"] = output.toStdString();
        settings["targetFormats"] = Json::array({"auto"});
        stored["app_settings"] = settings.dump();
        scope.install(container);
        host.install(messenger);
    }
    // The destructor body runs before any member is destroyed, so the screen is deleted while the
    // container, store and scopes it uses still exist. Deleting a child also detaches it, so the
    // window does not delete it a second time.
    ~Fixture() { delete screen; }

    // Shows the screen, as selecting "Watch" does.
    WatchFoldersScreen* show() {
        // The store must be planted before settings load, or the loaded settings would not include
        // the planted output folder and formats.
        scope.store.plant(stored);
        // Start-up has the settings loaded before anyone can open this screen.
        testing::await(container.get(settingsProvider).loaded());
        // The screen is built only after settings have loaded; it fills the window with no
        // margins.
        screen = new WatchFoldersScreen(container, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        window.resize(1100, 750);
        window.show();
        return screen;
    }
    // Also waits until the watcher has read the stored folders, so rows and watching state can be
    // checked without racing the load.
    WatchFoldersScreen* showLoaded() {
        show();
        testing::await(container.get(watcherProvider).loaded());
        return screen;
    }

    // A missing child stops the run with its name via qFatal, instead of crashing later on a null
    // pointer. Without `within`, the search covers the whole screen.
    template <typename T>
    T* find(const char* name, QObject* within = nullptr) const {
        T* child = (within ? within : static_cast<QObject*>(screen))->findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            qFatal("no %s found", name);
        }
        return child;
    }
    QList<WatchedFolderRow*> rows() const { return screen->findChildren<WatchedFolderRow*>(); }
    // QList::value returns null for an index out of range, so asking for a row that does not exist
    // yet gives null rather than an assertion.
    WatchedFolderRow* row(int index) const { return rows().value(index); }
    // Page 0 of the folder area is the empty state, and any other page is the list.
    bool showsEmptyState() const { return find<QStackedWidget>("folderArea")->currentIndex() == 0; }
    // Returns an empty string while the progress row is hidden, so "hidden" and "no progress" read
    // the same in checks.
    QString progressOf(int index) const {
        auto* text = find<QLabel>("folderProgressText", row(index));
        return find<QWidget>("folderProgressRow", row(index))->isVisible() ? text->text() : QString();
    }

    WatchedFolder folder(int index) { return container.read(watcherProvider).folders.at(index); }
    FolderWatcherService& service() { return container.get(folderWatcherServiceProvider); }
    // The stored record of the folder at `index`.
    Json storedFolder(int index) const {
        const Json file = scope.store.stored();
        if (!file.contains("watched_folders") || file["watched_folders"].size() <= static_cast<std::size_t>(index)) {
            return Json();
        }
        return Json::parse(file["watched_folders"][index].get<std::string>());
    }

    // Opens the settings of the folder at `index` and gives the open dialog.
    FolderSettingsDialog* openSettings(int index) {
        QTest::mouseClick(find<QToolButton>("folderSettingsButton", row(index)), Qt::LeftButton);
        FolderSettingsDialog* dialog = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            dialog = screen->findChild<FolderSettingsDialog*>();
            return dialog != nullptr && dialog->isVisible();
        });
        if (!opened) {
            qFatal("the folder settings dialog did not open");
        }
        return dialog;
    }

    // Members are destroyed in reverse order. The window goes before the container, and the
    // container goes while the engine, timings, environment and launch-at-login scopes are all
    // still in effect.
    testing::ScreenTestScope scope;
    testing::RecordingServices services;
    testing::FileTree tree;
    embedding::Messenger messenger;
    RecordingLoginChannel host;
    testing::LaunchAtLoginScope launchAtLogin{&messenger};
    testing::EngineScope engine{testing::realEnginePath()};
    // Shortened watcher waits, so that reactions to new files fit within the test timeouts.
    testing::WatcherTimingsScope timings{WatcherTimings{20ms, 100ms, 100ms, 10ms}};
    testing::EnvironmentScope environment;
    ProviderContainer container;
    QWidget window;
    WatchFoldersScreen* screen = nullptr;
    // Planted into the store by show(), as a map from store key to value.
    Json stored = Json::object();
    QString watched;
    QString output;
};

// Each folder is dumped to a string, matching the store's format that storedFolder parses back.
Json storedList(const std::vector<WatchedFolder>& folders) {
    Json list = Json::array();
    for (const WatchedFolder& folder : folders) {
        list.push_back(folder.toJson().dump());
    }
    return list;
}

// Checks that the output is a real, decodable picture, not merely a file that exists.
bool isDecodableImage(const QString& path) {
    return !QImage(path).isNull();
}

// What the engine was last started with, one argument a line (the record-args engine).
QString argumentAfter(const QString& argsFile, const QString& option) {
    // An unreadable or absent file gives an empty string. Otherwise the result is the line right
    // after the option's line, and value() gives an empty string past the end.
    QFile file(argsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.value(lines.indexOf(option) + 1);
}

void chooseInMenu(QComboBox* menu, const QString& text) {
    // Keyboard selection is what a user does, and it reports the choice as activated.
    menu->setFocus();
    // Steps one entry at a time, Down or Up, until the current index reaches the wanted text's
    // index.
    const int target = menu->findText(text);
    while (menu->currentIndex() != target) {
        QTest::keyClick(menu, menu->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
}

}  // namespace

class WatchFoldersScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The watcher provider is created by showing the screen. Folders load asynchronously, so the
    // empty state shows first and the row arrives later. Start-on-login is off because the
    // recording host starts disabled.
    void theFirstShowingLoadsAndWatchesTheStoredFolders() {
        Fixture f;
        const WatchedFolder stored(QStringLiteral("shots"), f.watched);
        f.stored["watched_folders"] = storedList({stored});
        QVERIFY(!f.container.contains(watcherProvider));

        f.show();
        QVERIFY(f.container.contains(watcherProvider));
        QVERIFY(f.showsEmptyState());
        QCOMPARE(f.find<QLabel>("noWatchedFoldersText")->text(), QStringLiteral("No watched folders"));
        QVERIFY(!f.find<ToggleSwitch>("startOnLoginSwitch")->isChecked());

        QTRY_COMPARE(f.rows().size(), 1);
        QVERIFY(!f.showsEmptyState());
        QCOMPARE(f.find<ElidedLabel>("folderPath", f.row(0))->text(), f.watched);
        QCOMPARE(f.find<QLabel>("folderSummary", f.row(0))->text(), QStringLiteral("Using Global Settings"));
        QVERIFY(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0))->isChecked());
        QCOMPARE(f.progressOf(0), QString());
        QTRY_VERIFY(f.service().isWatching(QStringLiteral("shots")));
    }

    // Real folder, real inotify, real engine: the counter moves and the output appears.
    void anAddedFolderCompressesWhatIsDroppedIntoIt() {
        Fixture f;
        f.showLoaded();
        // Each add click takes the next queued picker answer, and nullopt stands for a cancelled
        // picker.
        f.scope.filePicker->folderAnswers.enqueue(std::nullopt);
        QTest::mouseClick(f.find<QPushButton>("addFolderButton"), Qt::LeftButton);
        QTRY_COMPARE(f.scope.filePicker->folderCalls, 1);
        QVERIFY(f.showsEmptyState());  // cancelled: nothing changes

        f.scope.filePicker->folderAnswers.enqueue(f.watched);
        QTest::mouseClick(f.find<QPushButton>("addFolderButton"), Qt::LeftButton);
        QTRY_COMPARE(f.rows().size(), 1);
        QCOMPARE(f.find<ElidedLabel>("folderPath", f.row(0))->text(), f.watched);
        QTRY_COMPARE(json(f.storedFolder(0)["path"]), json(Json(f.watched.toStdString())));
        QVERIFY(f.service().isWatching(f.folder(0).id()));

        // The same path again changes nothing.
        f.scope.filePicker->folderAnswers.enqueue(f.watched);
        QTest::mouseClick(f.find<QPushButton>("addFolderButton"), Qt::LeftButton);
        // Three picks have been made so far: the cancelled one, the added one, and this duplicate.
        QTRY_COMPARE(f.scope.filePicker->folderCalls, 3);
        QCOMPARE(f.rows().size(), 1);

        testing::writeTestImage(f.watched + "/photo.jpg", "JPEG");
        // The real engine runs here, so the wait is 30 s. The output mirrors the watched folder's
        // name under the global output folder.
        QTRY_COMPARE_WITH_TIMEOUT(f.progressOf(0), QStringLiteral("1/1"), 30000);
        // The bar's range is in permille, so 1000 means full.
        QCOMPARE(f.find<QProgressBar>("folderProgressBar", f.row(0))->value(), 1000);
        QVERIFY(isDecodableImage(f.output + "/Shots/photo.jpg"));
    }

    // Switching off takes effect at once: the row is struck out and the folder is no longer
    // watched. Only the store write is awaited. A file written while the folder is off is not seen
    // live; the scan started by switching back on finds it.
    void aFolderSwitchedOffIsShownOffAndCatchesUpWhenSwitchedOn() {
        Fixture f;
        f.stored["watched_folders"] = storedList({WatchedFolder(QStringLiteral("shots"), f.watched)});
        f.showLoaded();
        QTRY_VERIFY(f.service().isWatching(QStringLiteral("shots")));

        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        QVERIFY(!f.folder(0).isEnabled());
        QVERIFY(!f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0))->isChecked());
        QVERIFY(f.find<ElidedLabel>("folderPath", f.row(0))->font().strikeOut());
        QVERIFY(!f.service().isWatching(QStringLiteral("shots")));
        QTRY_COMPARE(json(f.storedFolder(0)["isEnabled"]), json(Json(false)));

        // Added while off: found by the scan that switching on starts.
        testing::writeTestImage(f.watched + "/photo.jpg", "JPEG");
        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        QVERIFY(f.folder(0).isEnabled());
        QVERIFY(!f.find<ElidedLabel>("folderPath", f.row(0))->font().strikeOut());
        QVERIFY(f.service().isWatching(QStringLiteral("shots")));
        QTRY_COMPARE(json(f.storedFolder(0)["isEnabled"]), json(Json(true)));
        QTRY_VERIFY_WITH_TIMEOUT(isDecodableImage(f.output + "/Shots/photo.jpg"), 30000);
        QTRY_COMPARE(f.progressOf(0), QStringLiteral("1/1"));
    }

    // Removing needs no confirmation. The row and the watch go at once, while the store is
    // rewritten asynchronously, which is why its size is awaited with QTRY.
    void theRemoveButtonRemovesAtOnce() {
        Fixture f;
        const QString second = f.tree.folder("Second");
        f.stored["watched_folders"] = storedList(
            {WatchedFolder(QStringLiteral("shots"), f.watched), WatchedFolder(QStringLiteral("second"), second)});
        f.showLoaded();
        QTRY_VERIFY(f.service().isWatching(QStringLiteral("shots")));

        QTest::mouseClick(f.find<QToolButton>("folderRemoveButton", f.row(0)), Qt::LeftButton);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.find<ElidedLabel>("folderPath", f.row(0))->text(), second);
        QVERIFY(!f.service().isWatching(QStringLiteral("shots")));
        QTRY_COMPARE(f.scope.store.stored()["watched_folders"].size(), std::size_t{1});
        QCOMPARE(json(f.storedFolder(0)["id"]), json(Json("second")));

        QTest::mouseClick(f.find<QToolButton>("folderRemoveButton", f.row(0)), Qt::LeftButton);
        QVERIFY(f.showsEmptyState());
        QTRY_COMPARE(f.scope.store.stored()["watched_folders"].size(), std::size_t{0});
    }

    // Each override set through the dialog is stored and reaches the engine; each cleared
    // one is stored as null and the global settings come back.
    void folderSettingsAreStoredAndCleared() {
        Fixture f;
        // The record-args fake engine writes its arguments to this file, which is named through
        // FAKE_ENGINE_ARGS.
        const QString argsFile = f.tree.path("args.txt");
        const QString ownOutput = f.tree.folder("own");
        f.environment.set("FAKE_ENGINE_ARGS", argsFile);
        f.stored["watched_folders"] = storedList({WatchedFolder(QStringLiteral("shots"), f.watched)});
        f.showLoaded();
        QTRY_VERIFY(f.service().isWatching(QStringLiteral("shots")));
        // Engine runs from here on use the record-args fake engine while `recording` is alive, so
        // the arguments of each run can be read back.
        testing::EngineScope recording(testing::fakeEngine("record-args"));

        FolderSettingsDialog* dialog = f.openSettings(0);
        QCOMPARE(f.find<ElidedLabel>("outputDestinationText", dialog)->text(),
                 QStringLiteral("Use Global Output Folder"));
        QVERIFY(!f.find<QToolButton>("outputDestinationClear", dialog)->isVisible());
        QCOMPARE(f.find<QComboBox>("presetMenu", dialog)->currentText(), QStringLiteral("Use Global Settings"));
        QVERIFY(!f.find<QWidget>("formatChips", dialog)->isVisible());
        f.scope.filePicker->folderAnswers.enqueue(ownOutput);
        // Clicking the output box takes the queued picker answer, which is the folder's own
        // output.
        QTest::mouseClick(f.find<QWidget>("outputDestinationBox", dialog), Qt::LeftButton);
        QTRY_COMPARE(f.find<ElidedLabel>("outputDestinationText", dialog)->text(), ownOutput);
        chooseInMenu(f.find<QComboBox>("presetMenu", dialog), QStringLiteral("Web Optimized"));
        // Switching format override on reveals the chips, and webp is then picked as the only
        // format.
        QTest::mouseClick(f.find<ToggleSwitch>("formatOverrideSwitch", dialog), Qt::LeftButton);
        QTest::mouseClick(f.find<FolderFormatChip>("formatChip_webp", dialog), Qt::LeftButton);
        QTest::mouseClick(f.find<QPushButton>("folderSettingsSave", dialog), Qt::LeftButton);

        // The Web preset is stored as the number 0. Waiting on this field waits for the whole save
        // to be written.
        QTRY_COMPARE(json(f.storedFolder(0)["presetOverride"]), json(Json(0)));
        const Json record = f.storedFolder(0);
        QCOMPARE(json(record["autoConvertOverride"]), json(Json(true)));
        QCOMPARE(json(record["targetFormatsOverride"]), json(Json::array({"webp"})));
        QCOMPARE(json(record["outputDirectoryOverride"]), json(Json(ownOutput.toStdString())));
        QCOMPARE(f.find<QLabel>("folderSummary", f.row(0))->text(), QStringLiteral("Override: Web Optimized"));

        // A scan started after the save runs with the saved record (the image is put there
        // while the folder is off, so that only the scan handles it).
        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        testing::writeTestImage(f.watched + "/first.png", "PNG");
        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        // The recorded arguments carry the saved preset and format, and the folder's own output
        // gains a Shots subfolder.
        QTRY_COMPARE_WITH_TIMEOUT(argumentAfter(argsFile, "--preset"), QStringLiteral("web"), 30000);
        QCOMPARE(argumentAfter(argsFile, "--format"), QStringLiteral("webp"));
        QVERIFY(QFileInfo(ownOutput + "/Shots").isDir());

        // Reopening the dialog shows the saved values, which are now cleared one by one.
        dialog = f.openSettings(0);
        QCOMPARE(f.find<QComboBox>("presetMenu", dialog)->currentText(), QStringLiteral("Web Optimized"));
        QVERIFY(f.find<FolderFormatChip>("formatChip_webp", dialog)->isChecked());
        chooseInMenu(f.find<QComboBox>("presetMenu", dialog), QStringLiteral("Use Global Settings"));
        QTest::mouseClick(f.find<QToolButton>("outputDestinationClear", dialog), Qt::LeftButton);
        QCOMPARE(f.find<ElidedLabel>("outputDestinationText", dialog)->text(),
                 QStringLiteral("Use Global Output Folder"));
        // webp is unchecked before the override switch goes off. With conversion off and no
        // format, saving is allowed.
        QTest::mouseClick(f.find<FolderFormatChip>("formatChip_webp", dialog), Qt::LeftButton);
        QTest::mouseClick(f.find<ToggleSwitch>("formatOverrideSwitch", dialog), Qt::LeftButton);
        QTest::mouseClick(f.find<QPushButton>("folderSettingsSave", dialog), Qt::LeftButton);

        // Cleared overrides are stored as null, while auto-convert is stored as false.
        QTRY_COMPARE(json(f.storedFolder(0)["presetOverride"]), json(Json(nullptr)));
        const Json cleared = f.storedFolder(0);
        QCOMPARE(json(cleared["autoConvertOverride"]), json(Json(false)));
        QCOMPARE(json(cleared["targetFormatsOverride"]), json(Json(nullptr)));
        QCOMPARE(json(cleared["outputDirectoryOverride"]), json(Json(nullptr)));
        QCOMPARE(f.find<QLabel>("folderSummary", f.row(0))->text(), QStringLiteral("Using Global Settings"));

        // A JPEG under "auto" is one engine run, so the recorded arguments are its own.
        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        // The old argument file and PNG are removed, so only the new JPEG's run is recorded. It
        // runs with the global preset and the stored "auto" format.
        QFile::remove(argsFile);
        QFile::remove(f.watched + "/first.png");
        testing::writeTestImage(f.watched + "/second.jpg", "JPEG");
        QTest::mouseClick(f.find<ToggleSwitch>("folderEnabledSwitch", f.row(0)), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(argumentAfter(argsFile, "--preset"), QStringLiteral("balanced"), 30000);
        QCOMPARE(argumentAfter(argsFile, "--format"), QStringLiteral("auto"));
    }

    // Every later file of the folder would fail: the dialog does not let it be saved.
    void conversionWithoutAFormatCannotBeSaved() {
        // Switching conversion on with no format disables Save and shows the hint. Picking a chip
        // enables Save again, and unpicking it disables Save. A click on the disabled Save leaves
        // the dialog open.
        Fixture f;
        f.stored["watched_folders"] = storedList({WatchedFolder(QStringLiteral("shots"), f.watched)});
        f.showLoaded();
        QTRY_COMPARE(f.rows().size(), 1);
        const Json before = f.storedFolder(0);

        FolderSettingsDialog* dialog = f.openSettings(0);
        auto* save = f.find<QPushButton>("folderSettingsSave", dialog);
        auto* hint = f.find<QLabel>("formatHint", dialog);
        QVERIFY(save->isEnabled());
        QVERIFY(!hint->isVisible());
        QTest::mouseClick(f.find<ToggleSwitch>("formatOverrideSwitch", dialog), Qt::LeftButton);
        QVERIFY(f.find<QWidget>("formatChips", dialog)->isVisible());
        QVERIFY(!save->isEnabled());
        QVERIFY(hint->isVisible());
        QVERIFY(!hint->text().isEmpty());

        QTest::mouseClick(f.find<FolderFormatChip>("formatChip_avif", dialog), Qt::LeftButton);
        QVERIFY(save->isEnabled());
        QVERIFY(!hint->isVisible());
        QTest::mouseClick(f.find<FolderFormatChip>("formatChip_avif", dialog), Qt::LeftButton);
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(dialog->isVisible());

        // Leaving without saving stores nothing.
        QTest::mouseClick(f.find<QPushButton>("folderSettingsCancel", dialog), Qt::LeftButton);
        QTRY_VERIFY(f.screen->findChild<FolderSettingsDialog*>() == nullptr);
        // Lets any pending store write run before the record is compared with the one taken before
        // the dialog opened.
        QCoreApplication::processEvents();
        QCOMPARE(json(f.storedFolder(0)), json(before));
        QVERIFY(!f.folder(0).autoConvertOverride().has_value());
    }

    // The switch shows what the host reports after the attempt.
    void startOnLoginFollowsTheHost_data() {
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<bool>("shown");
        QTest::newRow("accepted") << false << true;
        QTest::newRow("refused") << true << false;
    }
    void startOnLoginFollowsTheHost() {
        QFETCH(bool, refuses);
        QFETCH(bool, shown);
        Fixture f;
        f.host.refusesChanges = refuses;
        f.showLoaded();
        auto* toggle = f.find<ToggleSwitch>("startOnLoginSwitch");

        // The first click asks the host to enable; the switch and store follow the host's answer,
        // not the click.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(f.host.calls.contains(QStringLiteral("enable")));
        QTRY_COMPARE(toggle->isChecked(), shown);
        QTRY_VERIFY(f.scope.store.stored().contains("auto_start_enabled"));
        QTRY_COMPARE(json(f.scope.store.stored()["auto_start_enabled"]), json(Json(shown)));
        QCOMPARE(f.host.enabled, shown);
        if (!shown) {
            return;
        }
        // Runs only after an accepted enable: a second click asks to disable, and the switch,
        // store and host all end off.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(f.host.calls.contains(QStringLiteral("disable")));
        QVERIFY(!toggle->isChecked());
        QTRY_COMPARE(json(f.scope.store.stored()["auto_start_enabled"]), json(Json(false)));
        QVERIFY(!f.host.enabled);
    }
};

SABLEFIN_TEST_MAIN(WatchFoldersScreenTest)
#include "WatchFoldersScreenTest.moc"
