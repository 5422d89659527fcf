/*
 * Tests the watched-folders holder end to end. After the settings have loaded, the holder reads
 * the stored folder list and the launch-at-login wish, and starts a watch and a scan of existing
 * files for each enabled folder. It compresses found images into a subfolder of the output folder
 * named like the watched one, counts found and processed files per folder, and stores the list
 * after each change. Fixture prepares a throw-away tree with HOME, a settings record pointing at
 * "out", a host answering the launch-at-login channel, recorded crash reports and analytics, and a
 * temporary store. A test first fills Fixture::stored, then calls start or startLoaded, which
 * plants it and creates the holder. Since watches and compression run asynchronously, most checks
 * poll with QTRY and generous timeouts.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/async/UncaughtErrors.hpp"
#include "core/engine/EngineRunner.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "embedding/Messenger.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#include "support/FileTree.hpp"
#include "support/MessageLog.hpp"
#include "support/RecordingServices.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#endif

using namespace app;
using app::testing::await;
using app::testing::FileTree;
using app::testing::MessageLog;
using Json = nlohmann::ordered_json;

namespace {

using namespace std::chrono_literals;

// The host's side of the launch-at-login channel, with a switch that can refuse changes.
struct Host {
    // serves answers every call. refusesChanges answers isEnabled but replies with an error to
    // anything else. answersFalse answers enable and disable with false and leaves enabled
    // unchanged. fails replies with an error to every call.
    enum class Mode { serves, refusesChanges, answersFalse, fails };
    bool enabled = false;
    Mode mode = Mode::serves;
    // Every method name the host receives, in order, including calls it refuses.
    QStringList calls;

    void install(embedding::Messenger& messenger) {
        messenger.setHandler(LaunchAtLoginChannel::kName,
                             [this](const embedding::MethodCall& call, embedding::MethodResponder responder) {
                                 const QString method = QString::fromStdString(call.method);
                                 calls.append(method);
                                 if (mode == Mode::fails ||
                                     (mode == Mode::refusesChanges && method != QStringLiteral("isEnabled"))) {
                                     responder.error("LOGIN_ITEM", "not allowed");
                                     return;
                                 }
                                 if (method == QStringLiteral("enable") || method == QStringLiteral("disable")) {
                                     // The host's own way to say it could not do it.
                                     if (mode == Mode::answersFalse) {
                                         responder.success(false);
                                         return;
                                     }
                                     // enable sets the switch and disable clears it; isEnabled
                                     // leaves it as it is.
                                     enabled = method == QStringLiteral("enable");
                                 }
                                 // The reply carries the switch's state afterwards, so isEnabled
                                 // reports it and an accepted enable or disable reports the new
                                 // value.
                                 responder.success(enabled);
                             });
    }
};

// Starts from the JSON of a WatchedFolder built with only an id and a path, then replaces keys one
// by one. For example, folderRecord("shots", path, {{"isEnabled", false}}) yields that record with
// isEnabled false.
Json folderRecord(const QString& id, const QString& path, Json overrides = Json::object()) {
    Json record = WatchedFolder(id, path).toJson();
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        record[it.key()] = it.value();
    }
    return record;
}

// Each record is stored as its JSON text, so the list under "watched_folders" is an array of
// strings, the shape the holder writes.
Json storedList(const std::vector<Json>& records) {
    Json list = Json::array();
    for (const Json& record : records) {
        list.push_back(record.dump());
    }
    return list;
}

// QImage stays null when the file cannot be read or decoded, so an empty or damaged output fails
// this check.
bool isDecodableImage(const QString& path) {
    return !QImage(path).isNull();
}

// A watched folder "Shots" and an output folder in a throw-away tree, the real engine,
// a host serving launch at login, recorded crash reports and analytics, short waits.
class Fixture {
public:
    // m_launchAtLogin is declared after messenger, so the messenger whose address it gets is
    // already built. The settings record starts from the defaults, points outputFolder at "out"
    // and the formats at ["auto"], then lets the given keys override those.
    explicit Fixture(Json settings = Json::object()) : m_launchAtLogin(&messenger) {
        environment.set("HOME", tree.folder("home"));
        watched = tree.folder("Shots");
        output = tree.folder("out");
        destination = output + "/Shots";
        Json record = AppSettings().toJson();
        record["outputFolder"] = output.toStdString();
        record["targetFormats"] = Json::array({"auto"});
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            record[it.key()] = it.value();
        }
        // Only kept in stored for now; start plants it, so a test can still add "watched_folders"
        // or "auto_start_enabled" after constructing the fixture.
        stored["app_settings"] = record.dump();
        host.install(messenger);
        store.install(container);
    }

    // Writes the stored values and starts the holder, as the watch-folders screen does.
    WatchedFoldersNotifier& start() {
        store.plant(stored);
        // Settings finish loading before the watcher holder is first read from the container.
        await(container.get(settingsProvider).loaded());
        WatchedFoldersNotifier& notifier = container.get(watcherProvider);
        return notifier;
    }
    WatchedFoldersNotifier& startLoaded() {
        WatchedFoldersNotifier& notifier = start();
        await(notifier.loaded());
        return notifier;
    }

    // Reads the holder's current state, so each call sees the latest counters.
    WatchedFolder folder(int index) { return container.read(watcherProvider).folders.at(index); }
    FolderWatcherService& service() { return container.get(folderWatcherServiceProvider); }
    QString outputOf(const QString& name) const { return destination + "/" + name; }

    // Declared first: put back after the container and its work are gone.
    testing::EnvironmentScope environment;
    // Errors that reach the uncaught handler during the test end up in uncaught.errors, which
    // several tests expect to stay empty.
    testing::UncaughtErrorScope uncaught;
    FileTree tree;
    embedding::Messenger messenger;
    Host host;

private:
    testing::LaunchAtLoginScope m_launchAtLogin;

public:
    testing::RecordingServices services;
    testing::TemporaryPreferenceStore store;
    // Declared after the store, the services, the host and the messenger, so it is destroyed
    // before them.
    ProviderContainer container;
    MessageLog log;
    // The whole preference file that start plants.
    Json stored = Json::object();
    QString watched;
    QString output;
    QString destination;
};

// How many folders the preference file lists (-1 without the key).
int storedCount(const Fixture& f) {
    const Json file = f.store.stored();
    return file.contains("watched_folders") ? static_cast<int>(file["watched_folders"].size()) : -1;
}

}  // namespace

class WatchedFoldersNotifierTest : public QObject {
    Q_OBJECT

    std::optional<testing::LiveWatchScope> m_live;

private slots:
    void init() {
        // Short timings for every test, reset after it; tests that need other timings add a
        // WatcherTimingsScope of their own.
        m_live.emplace(WatcherTimings{20ms, 100ms, 100ms, 10ms});
    }
    void cleanup() {
        m_live.reset();
    }

    // The real engine end to end; under "auto" a PNG is written as PNG, WebP and AVIF.
    void aDroppedPngAppearsCompressedInItsOutputSubFolder_data() {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("outputs");
        QTest::newRow("auto") << QStringList{"auto"} << QStringList{"dropped.png", "dropped.webp", "dropped.avif"};
        QTest::newRow("webp") << QStringList{"webp"} << QStringList{"dropped.webp"};
    }
    void aDroppedPngAppearsCompressedInItsOutputSubFolder() {
        QFETCH(QStringList, targets);
        QFETCH(QStringList, outputs);
        Json formats = Json::array();
        for (const QString& target : targets) {
            formats.push_back(target.toStdString());
        }
        Fixture f(Json{{"targetFormats", formats}});
        // One enabled folder with id "shots" watching f.watched, under settings whose formats come
        // from the row.
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        f.startLoaded();
        // Waiting for the watch first makes the image a live arrival, rather than something the
        // first scan finds.
        QTRY_VERIFY(f.service().isWatching("shots"));

        testing::writeTestImage(f.tree.path("staging.png"), "PNG", 64, 48);
        // The image is written outside and renamed in, so the watched folder sees the whole file
        // in one step.
        QVERIFY(QFile::rename(f.tree.path("staging.png"), f.watched + "/dropped.png"));

        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QCOMPARE(f.folder(0).totalFiles(), 1);
        // entryList sorts by name, so the expected list is sorted too.
        QCOMPARE(QDir(f.destination).entryList(QDir::Files, QDir::Name), [&] {
            QStringList sorted = outputs;
            sorted.sort();
            return sorted;
        }());
        for (const QString& output : outputs) {
            QVERIFY2(QFileInfo(f.outputOf(output)).size() > 0, qPrintable(output));
        }
        QVERIFY(isDecodableImage(f.outputOf(outputs.first())));
        QCOMPARE(f.log.count("📸 New Image Detected: " + f.watched + "/dropped.png (Folder: " + f.watched + ")"), 1);
        // Q:70 is the default quality, and the formats appear as the row lists them, joined by ",
        // ".
        QCOMPARE(f.log.count(QString("⚙️ Auto-compressing to: %1 with Q:70, Formats: [%2]")
                                 .arg(f.destination, targets.join(", "))),
                 1);
        // A run of the watcher leaves no history.
        QVERIFY(!f.store.stored().contains("compression_history"));
        QVERIFY(f.uncaught.errors.isEmpty());
    }

    void aFileWrittenSlowlyIsCompressedOnlyOnceComplete() {
        Fixture f;
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));

        testing::writeTestImage(f.tree.path("photo.jpg"), "JPEG", 64, 48);
        QFile source(f.tree.path("photo.jpg"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        QFile slow(f.watched + "/slow.jpg");
        QVERIFY(slow.open(QIODevice::WriteOnly));
        // Half the bytes are flushed to disk and the file is left open, so the image stays
        // incomplete until the rest is written.
        slow.write(bytes.left(bytes.size() / 2));
        slow.flush();

        // Another file, complete, goes all the way meanwhile.
        QVERIFY(QFile::copy(f.tree.path("photo.jpg"), f.watched + "/quick.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QVERIFY(QFileInfo::exists(f.outputOf("quick.jpg")));
        // quick.jpg has been compressed, while slow.jpg, still growing, has not even produced a
        // processing event.
        QCOMPARE(f.log.count("⚡ Processing File Event: " + f.watched + "/slow.jpg"), 0);

        // Completing the file lets it through, and it is handled exactly once.
        slow.write(bytes.mid(bytes.size() / 2));
        slow.close();
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 2, 30000);
        QVERIFY(isDecodableImage(f.outputOf("slow.jpg")));
        QCOMPARE(f.log.count("⚡ Processing File Event: " + f.watched + "/slow.jpg"), 1);
    }

    void imagesInNewSubFoldersLandFlatInTheDestination() {
        Fixture f;
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));

        // Both folder levels appear after the watch has started, together with a text file next to
        // the image.
        QVERIFY(QDir().mkpath(f.watched + "/a/b"));
        testing::writeTestImage(f.watched + "/a/b/deep.jpg", "JPEG");
        QFile note(f.watched + "/a/b/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("not an image");
        note.close();

        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QVERIFY(isDecodableImage(f.outputOf("deep.jpg")));
        // Only the image counts as found; notes.txt is ignored.
        QCOMPARE(f.folder(0).totalFiles(), 1);
        // The image lands directly in the destination, and no a/b folders are made there.
        QVERIFY(!QFileInfo::exists(f.destination + "/a"));
    }

    void aFileThatVanishesBeforeItsTurnIsDropped() {
        Fixture f;
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));

        testing::writeTestImage(f.watched + "/gone.jpg", "JPEG");
        // Removed before the watcher turns to it. kept.jpg, written afterwards, shows that the
        // watcher went on.
        QVERIFY(QFile::remove(f.watched + "/gone.jpg"));
        testing::writeTestImage(f.watched + "/kept.jpg", "JPEG");

        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QCOMPARE(f.folder(0).totalFiles(), 1);
        // The vanished file gives no detection line, no output and no uncaught error.
        QCOMPARE(f.log.count("📸 New Image Detected: " + f.watched + "/gone.jpg"), 0);
        QVERIFY(!QFileInfo::exists(f.outputOf("gone.jpg")));
        QVERIFY(f.uncaught.errors.isEmpty());
    }

    void aDisabledFolderIsNeitherWatchedNorScannedUntilSwitchedOn() {
        Fixture f;
        // waiting.jpg exists before the load, so only a scan can find it.
        testing::writeTestImage(f.watched + "/waiting.jpg", "JPEG");
        const QString other = f.tree.folder("Other");
        f.stored["watched_folders"] = storedList(
            {folderRecord("shots", f.watched, {{"isEnabled", false}}), folderRecord("other", other)});
        WatchedFoldersNotifier& notifier = f.startLoaded();
        // The enabled folder's scan shows the load went all the way.
        QTRY_COMPARE(f.log.count("🔍 Scanning existing files for: " + other), 1);
        QVERIFY(f.service().isWatching("other"));
        QVERIFY(!f.service().isWatching("shots"));
        QCOMPARE(f.log.count("🔍 Scanning existing files for: " + f.watched), 0);

        // Switching on takes effect at once: the folder is enabled and watched before any event
        // runs, and its scan then compresses waiting.jpg.
        notifier.toggleFolder("shots");
        QVERIFY(f.folder(0).isEnabled());
        QVERIFY(f.service().isWatching("shots"));
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QVERIFY(isDecodableImage(f.outputOf("waiting.jpg")));

        // Switching off stops the watch at once and logs it once; the stored record follows a
        // moment later.
        notifier.toggleFolder("shots");
        QVERIFY(!f.service().isWatching("shots"));
        QCOMPARE(f.log.count("🛑 Stopped watching folder ID: shots"), 1);
        QTRY_VERIFY(!Json::parse(f.store.stored()["watched_folders"][0].get<std::string>())["isEnabled"].get<bool>());
    }

    void scansFollowTheRecursionFlag_data() {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("compressed");
        // A flat scan finds only top.jpg, and a recursive one also finds sub/inner.jpg. Either
        // way, outputs land flat in the destination.
        QTest::newRow("flat") << false << QStringList{"top.jpg"};
        QTest::newRow("recursive") << true << QStringList{"top.jpg", "inner.jpg"};
    }
    void scansFollowTheRecursionFlag() {
        QFETCH(bool, recursive);
        QFETCH(QStringList, compressed);
        Fixture f;
        testing::writeTestImage(f.watched + "/top.jpg", "JPEG");
        QVERIFY(QDir().mkpath(f.watched + "/sub"));
        testing::writeTestImage(f.watched + "/sub/inner.jpg", "JPEG");
        f.stored["watched_folders"] =
            storedList({folderRecord("shots", f.watched, {{"isRecursive", recursive}})});
        f.startLoaded();

        // Both images exist before the load, so the counters come from the initial scan alone.
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), compressed.size(), 30000);
        QCOMPARE(f.folder(0).totalFiles(), compressed.size());
        QDir destination(f.destination);
        QCOMPARE(destination.entryList({"*.jpg"}, QDir::Files, QDir::Name).size(), compressed.size());
        for (const QString& name : compressed) {
            QVERIFY2(isDecodableImage(f.outputOf(name)), qPrintable(name));
        }
    }

    void switchingAFolderOffEndsItsScanBeforeTheNextImage() {
        // A long pause between images, so the switch lands inside it.
        WatcherTimings timings = WatcherTimings::current();
        timings.scanPause = 1000ms;
        // The scope is entered before the fixture is built, so the holder runs with the long pause
        // from the start.
        testing::WatcherTimingsScope longPause(timings);
        Fixture f;
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
            testing::writeTestImage(f.watched + "/" + name, "JPEG");
        }
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        WatchedFoldersNotifier& notifier = f.startLoaded();

        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        notifier.toggleFolder("shots");
        QTRY_COMPARE(f.log.count("⏸️ Pausing scan for " + f.watched + " (Disabled)"), 1);
        // The scan stops at the pause: all three images count as found, one counts as processed,
        // and only its output exists.
        QCOMPARE(f.folder(0).processedFiles(), 1);
        QCOMPARE(f.folder(0).totalFiles(), 3);
        QCOMPARE(QDir(f.destination).entryList(QDir::Files).size(), 1);
    }

    void imagesWhoseOutputExistsAreSkipped() {
        Fixture f;
        testing::writeTestImage(f.watched + "/done.jpg", "JPEG");
        testing::writeTestImage(f.watched + "/new.jpg", "JPEG");
        QVERIFY(QDir().mkpath(f.destination));
        // A file at done.jpg's output path, with non-image contents, makes done.jpg count as
        // already compressed.
        QFile marker(f.outputOf("done.jpg"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("earlier output");
        marker.close();
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        f.startLoaded();

        // In the scan, the skipped done.jpg still counts as processed, so both counters reach 2
        // although only new.jpg was compressed.
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 2, 30000);
        QCOMPARE(f.folder(0).totalFiles(), 2);
        QVERIFY(isDecodableImage(f.outputOf("new.jpg")));
        QCOMPARE(f.log.count("⚡ Processing File Event: " + f.watched + "/done.jpg"), 0);

        // Live: counted as found, not as processed, and the old output stays.
        QVERIFY(QFile::copy(f.watched + "/done.jpg", f.tree.path("again.jpg")));
        // Removing the file and renaming the copy back makes the watch see done.jpg arrive again
        // as a live file.
        QVERIFY(QFile::remove(f.watched + "/done.jpg"));
        QVERIFY(QFile::rename(f.tree.path("again.jpg"), f.watched + "/done.jpg"));
        QTRY_COMPARE(f.log.count("⏭️ Skipping " + f.watched + "/done.jpg - Output already exists"), 1);
        QCOMPARE(f.folder(0).totalFiles(), 3);
        QCOMPARE(f.folder(0).processedFiles(), 2);
        QFile kept(f.outputOf("done.jpg"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier output"));
    }

    void overridesChooseWhatTheRunGets_data() {
        QTest::addColumn<QByteArray>("overrides");
        QTest::addColumn<QString>("destinationRoot");  // relative to the tree
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("formats");

        // The settings: quality 60, preset max, formats [jpeg], output "out".
        QTest::newRow("settings") << QByteArray("{}") << "out" << 60 << "max" << QStringList{"jpeg"};
        // Preset index 0 maps to web and 1 to balanced; the folder's quality and preset replace
        // those from the settings.
        QTest::newRow("quality and preset by index")
            << QByteArray(R"({"qualityOverride":40,"presetOverride":0})") << "out" << 40 << "web" << QStringList{"jpeg"};
        QTest::newRow("preset index 1") << QByteArray(R"({"presetOverride":1})") << "out" << 60 << "balanced"
                                        << QStringList{"jpeg"};
        // targetFormatsOverride counts only when autoConvertOverride is true; otherwise the
        // settings' [jpeg] stays.
        QTest::newRow("own formats") << QByteArray(R"({"autoConvertOverride":true,"targetFormatsOverride":["webp"]})")
                                     << "out" << 60 << "max" << QStringList{"webp"};
        QTest::newRow("formats without the switch")
            << QByteArray(R"({"autoConvertOverride":false,"targetFormatsOverride":["webp"]})") << "out" << 60 << "max"
            << QStringList{"jpeg"};
        QTest::newRow("own output folder") << QByteArray(R"({"outputDirectoryOverride":"OWN"})") << "custom" << 60
                                           << "max" << QStringList{"jpeg"};
        // An override set to empty text falls back to the settings' out folder.
        QTest::newRow("empty output folder") << QByteArray(R"({"outputDirectoryOverride":""})") << "out" << 60
                                             << "max" << QStringList{"jpeg"};
    }
    void overridesChooseWhatTheRunGets() {
        QFETCH(QByteArray, overrides);
        QFETCH(QString, destinationRoot);
        QFETCH(int, quality);
        QFETCH(QString, preset);
        QFETCH(QStringList, formats);
        Fixture f({{"quality", 60}, {"preset", "max"}, {"targetFormats", Json::array({"jpeg"})}});
        Json record = Json::parse(overrides.toStdString());
        // A row's "OWN" is turned into the path of the tree's custom folder here, because rows are
        // built before any Fixture exists.
        if (record.contains("outputDirectoryOverride") && record["outputDirectoryOverride"] == "OWN") {
            record["outputDirectoryOverride"] = f.tree.path("custom").toStdString();
        }
        testing::writeTestImage(f.watched + "/photo.png", "PNG");
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched, record)});
        const QString argsFile = f.tree.path("args.txt");
        // The checks below read the engine's arguments, one per line, from the file named by
        // FAKE_ENGINE_ARGS.
        f.environment.set("FAKE_ENGINE_ARGS", argsFile);
        testing::EngineScope engine(testing::fakeEngine("record-args"));
        f.startLoaded();

        const QString destination = f.tree.path(destinationRoot) + "/Shots";
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        // Exactly one compression line is logged, naming the chosen destination, quality and
        // formats.
        QCOMPARE(f.log.startingWith("⚙️"),
                 QStringList{QString("⚙️ Auto-compressing to: %1 with Q:%2, Formats: [%3]")
                                 .arg(destination)
                                 .arg(quality)
                                 .arg(formats.join(", "))});
        QVERIFY(QFileInfo(destination).isDir());
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        // Each flag's value is the line right after it.
        QCOMPARE(lines.value(lines.indexOf("--quality") + 1), QString::number(quality));
        QCOMPARE(lines.value(lines.indexOf("--preset") + 1), preset);
        QCOMPARE(lines.value(lines.indexOf("--format") + 1), formats.last());
    }

    void anEmptyFormatListFailsTheItemInsideTheRun() {
        Fixture f;
        // autoConvertOverride true without a targetFormatsOverride leaves the folder with an empty
        // format list.
        f.stored["watched_folders"] =
            storedList({folderRecord("shots", f.watched, {{"autoConvertOverride", true}})});
        f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));
        testing::writeTestImage(f.watched + "/photo.jpg", "JPEG");

        // The failed item still counts as processed.
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QCOMPARE(f.log.count("⚙️ Auto-compressing to: " + f.destination + " with Q:70, Formats: []"), 1);
        QVERIFY(QDir(f.destination).isEmpty());
        QTRY_COMPARE(f.services.crash->reports.size(), 1);
        QTRY_VERIFY(f.services.eventNames().contains("image_compression_failed"));
        // The failure shows up as a crash report and an analytics event, but not as the
        // auto-compression failure line; the destination stays empty.
        QCOMPARE(f.log.count("❌ Auto-compression failed"), 0);
    }

    void theLoadSyncsLaunchAtLogin_data() {
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<bool>("hostOn");
        QTest::addColumn<bool>("hostFails");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        // Columns: the stored wish (none when unset), the host's state, whether the host fails,
        // the switch shown after loading, the host calls, and the "Failed to" lines. Only an "on"
        // wish that the host does not match leads to an enable call. An "off" wish never disables
        // anything, so the shown value follows the host, and a failing host shows off.
        const QStringList check{"isEnabled"};
        const QStringList sync{"isEnabled", "enable"};
        const QString checkFailed = "Failed to check auto-start status: LOGIN_ITEM: not allowed";
        const QString syncFailed = "Failed to sync enable: LOGIN_ITEM: not allowed";
        QTest::newRow("on, host on") << std::optional(true) << true << false << true << check << QStringList{};
        QTest::newRow("on, host off") << std::optional(true) << false << false << true << sync << QStringList{};
        QTest::newRow("on, host failing")
            << std::optional(true) << false << true << false << sync << QStringList{checkFailed, syncFailed};
        QTest::newRow("off, host on") << std::optional(false) << true << false << true << check << QStringList{};
        QTest::newRow("off, host off") << std::optional(false) << false << false << false << check << QStringList{};
        QTest::newRow("off, host failing")
            << std::optional(false) << false << true << false << check << QStringList{checkFailed};
        QTest::newRow("none, host on") << std::optional<bool>() << true << false << true << check << QStringList{};
    }
    void theLoadSyncsLaunchAtLogin() {
        QFETCH(std::optional<bool>, stored);
        QFETCH(bool, hostOn);
        QFETCH(bool, hostFails);
        QFETCH(bool, shown);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        Fixture f;
        if (stored) {
            f.stored["auto_start_enabled"] = *stored;
        }
        f.host.enabled = hostOn;
        f.host.mode = hostFails ? Host::Mode::fails : Host::Mode::serves;
        f.startLoaded();

        // The switch shown after loading, the exact host calls and the printed failures must all
        // match the row.
        QCOMPARE(f.container.read(watcherProvider).isAutoStartEnabled, shown);
        QCOMPARE(f.host.calls, calls);
        QStringList printed = f.log.startingWith("Failed to");
        QCOMPARE(printed, lines);
        // The load writes nothing back.
        const Json file = f.store.stored();
        QCOMPARE(file.contains("auto_start_enabled"), stored.has_value());
        if (stored) {
            QCOMPARE(file["auto_start_enabled"].get<bool>(), *stored);
        }
    }

    void unreadableStoredEntriesAreSkippedAndKept() {
        Fixture f;
        const QString second = f.tree.folder("Second");
        Json list = storedList({folderRecord("shots", f.watched)});
        list.push_back("{not json");
        // Among the stored entries are a text that is not JSON and a record whose id is a number.
        list.push_back(Json({{"id", 5}, {"path", "/x"}}).dump());
        list.push_back(folderRecord("second", second).dump());
        f.stored["watched_folders"] = list;
        WatchedFoldersNotifier& notifier = f.startLoaded();

        const auto folders = f.container.read(watcherProvider).folders;
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].id(), QStringLiteral("shots"));
        QCOMPARE(folders[1].id(), QStringLiteral("second"));
        // Both unreadable entries are skipped with one warning each, and the readable ones keep
        // their order.
        QCOMPARE(f.log.count("⚠️ Skipping unreadable watched folder: "), 2);
        QTRY_VERIFY(f.service().isWatching("shots") && f.service().isWatching("second"));

        notifier.addFolder(f.tree.folder("Third"));
        // Five entries: the three readable folders in order, with the added one last among them,
        // then the two unreadable texts exactly as they were stored.
        QTRY_COMPARE(storedCount(f), 5);
        const Json saved = f.store.stored()["watched_folders"];
        QVERIFY(Json::parse(saved[0].get<std::string>())["id"] == "shots");
        QVERIFY(Json::parse(saved[1].get<std::string>())["id"] == "second");
        QVERIFY(Json::parse(saved[2].get<std::string>())["path"] == f.tree.path("Third").toStdString());
        QVERIFY(saved[3] == list[1]);
        QVERIFY(saved[4] == list[2]);
        QVERIFY(f.uncaught.errors.isEmpty());
    }

    void aStoredListOfTheWrongKindLoadsNoFolders() {
        Fixture f;
        // A number sits where the list should be. No folder is read, but the launch-at-login wish
        // still is.
        f.stored["watched_folders"] = 5;
        f.stored["auto_start_enabled"] = true;
        WatchedFoldersNotifier& notifier = f.startLoaded();

        QVERIFY(f.container.read(watcherProvider).folders.isEmpty());
        QVERIFY(f.container.read(watcherProvider).isAutoStartEnabled);
        QCOMPARE(f.log.count("⚠️ Could not read the watched folders: "), 1);
        notifier.addFolder(f.watched);
        // Adding a folder replaces the number with a list holding just that folder.
        QTRY_COMPARE(storedCount(f), 1);
    }

    void aRefusedLaunchAtLoginChangeShowsWhatTheHostDoes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("printed");
        // Modes go through an int column and are cast back below. shown is the switch that
        // remains, and printed is the failure line expected for a refusal.
        QTest::newRow("accepted") << int(Host::Mode::serves) << true << QString();
        QTest::newRow("refused with an error") << int(Host::Mode::refusesChanges) << false
                                               << "Failed to toggle auto-start: LOGIN_ITEM: not allowed";
        QTest::newRow("answered false") << int(Host::Mode::answersFalse) << false
                                        << "Failed to toggle auto-start: the host refused the change";
    }
    void aRefusedLaunchAtLoginChangeShowsWhatTheHostDoes() {
        QFETCH(int, mode);
        QFETCH(bool, shown);
        QFETCH(QString, printed);
        const bool refuses = !printed.isEmpty();
        Fixture f;
        f.host.mode = static_cast<Host::Mode>(mode);
        WatchedFoldersNotifier& notifier = f.startLoaded();
        QSignalSpy changes(&notifier, &StateHolderBase::changed);

        // toggleAutoStart shows the new value at once; the host's answer then decides what stays
        // shown and stored.
        notifier.toggleAutoStart(true);
        QVERIFY(f.container.read(watcherProvider).isAutoStartEnabled);
        // The load makes one isEnabled call and the toggle at least one more; a refused change
        // leads to one call more than an accepted one.
        QTRY_COMPARE(f.host.calls.size(), refuses ? 3 : 2);
        QTRY_COMPARE(f.container.read(watcherProvider).isAutoStartEnabled, shown);
        QTRY_VERIFY(f.store.stored().contains("auto_start_enabled"));
        // The stored wish ends equal to what is shown, and so does the host's own switch.
        QTRY_COMPARE(f.store.stored()["auto_start_enabled"].get<bool>(), shown);
        QCOMPARE(f.host.enabled, shown);
        QCOMPARE(f.log.count("Failed to toggle auto-start: "), refuses ? 1 : 0);
        if (refuses) {
            QCOMPARE(f.log.count(printed), 1);
        }
    }

    // The host answers false to an `enable` it cannot do: the switch stays off at load.
    void aStoredWishTheHostAnswersFalseToStaysOff() {
        Fixture f;
        f.host.mode = Host::Mode::answersFalse;
        f.stored["auto_start_enabled"] = true;
        f.startLoaded();
        // At load the host reports off while the wish is on, so enable is sent, and its false
        // answer keeps the switch off.
        QCOMPARE(f.host.calls, (QStringList{"isEnabled", "enable"}));
        QVERIFY(!f.container.read(watcherProvider).isAutoStartEnabled);
        QCOMPARE(f.log.count("Failed to sync enable: the host refused the change"), 1);
    }

    // Many images at once run side by side, but no more engines at a time than a
    // compression run uses; every one is handled in the end.
    void liveEventsRunAtMostFiveAtOnce() {
        Fixture f;
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        const QString engineLog = f.tree.path("engine.log");
        // The loop below replays the "start" and "end" lines found in the file named by
        // FAKE_ENGINE_LOG.
        f.environment.set("FAKE_ENGINE_LOG", engineLog);
        testing::EngineScope engine(testing::fakeEngine("record-overlap"));
        f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));

        for (int i = 0; i < 20; ++i) {
            const QString outside = testing::writeTestImage(f.tree.path(QString("camera/%1.jpg").arg(i)), "JPEG");
            // Twenty images are renamed in quickly, each arriving whole.
            QVERIFY(QFile::rename(outside, f.watched + QString("/%1.jpg").arg(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 20, 60000);
        QCOMPARE(f.folder(0).totalFiles(), 20);

        QFile log(engineLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        int running = 0;
        int most = 0;
        int runs = 0;
        // running goes up on each start and down on each end, and most keeps its peak. For
        // example, start, start, end, start gives 1, 2, 1, 2 and a peak of 2.
        for (const QByteArray& line : log.readAll().split('\n')) {
            running += line == "start" ? 1 : line == "end" ? -1 : 0;
            runs += line == "start" ? 1 : 0;
            most = std::max(most, running);
        }
        QCOMPARE(runs, 20);
        // At most five engines ran at a time, but more than one, so the events did overlap.
        QVERIFY2(most <= 5, qPrintable(QString("%1 engines at once").arg(most)));
        QVERIFY2(most > 1, "the events ran one after another");
    }

    // A record saved while the folder is watched applies to the next file it handles.
    void savedOverridesApplyToTheNextLiveFile() {
        Fixture f(Json{{"preset", "max"}});
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        const QString argsFile = f.tree.path("args.txt");
        f.environment.set("FAKE_ENGINE_ARGS", argsFile);
        testing::EngineScope engine(testing::fakeEngine("record-args"));
        WatchedFoldersNotifier& notifier = f.startLoaded();
        QTRY_VERIFY(f.service().isWatching("shots"));
        // Returns the --preset value of the latest engine run, or an empty text when no run has
        // written the file yet.
        const auto presetOfLastRun = [&argsFile] {
            QFile args(argsFile);
            if (!args.open(QIODevice::ReadOnly)) {
                return QString();
            }
            const QStringList lines = QString::fromUtf8(args.readAll()).split('\n');
            return lines.value(lines.indexOf("--preset") + 1);
        };

        // Each file arrives whole, by a rename: written in place under a loaded machine, it
        // can still be growing when the short test timings call it settled, and be handled twice.
        const auto arrive = [&f](const QString& name) {
            const QString outside = testing::writeTestImage(f.tree.path("camera/" + name), "JPEG");
            return QFile::rename(outside, f.watched + "/" + name);
        };
        QVERIFY(arrive("first.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 1, 30000);
        QCOMPARE(presetOfLastRun(), QString("max"));

        // The record is saved with preset web while the watch runs; the next file must use it.
        notifier.updateFolderSettings("shots", f.folder(0).copyWith({.presetOverride = CompressionPreset::web}));
        QVERIFY(arrive("second.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(0).processedFiles(), 2, 30000);
        QCOMPARE(presetOfLastRun(), QString("web"));
        // The watch itself was not restarted for it.
        QCOMPARE(f.log.count("👀 Started watching: "), 1);
    }

    // A stored folder removed while the load waits to start the watches is not watched.
    void aFolderRemovedBeforeTheWatchesStartIsNotWatched() {
        Fixture f;
        const QString kept = f.tree.folder("Kept");
        testing::writeTestImage(f.watched + "/old.jpg", "JPEG");
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched), folderRecord("kept", kept)});
        testing::WatcherTimingsScope timings(WatcherTimings{300ms, 100ms, 100ms, 10ms});
        WatchedFoldersNotifier& notifier = f.startLoaded();
        // Removed as soon as loading ends. old.jpg in it is never scanned, while the scan and
        // watch of kept go ahead.
        notifier.removeFolder("shots");

        QTRY_VERIFY(f.service().isWatching("kept"));
        QVERIFY(!f.service().isWatching("shots"));
        QCOMPARE(f.log.count("🔍 Scanning existing files for: " + f.watched), 0);
        QTRY_COMPARE(f.log.count("🔍 Scanning existing files for: " + kept), 1);
    }

    void aFolderAddedDuringTheLoadIsKept() {
        Fixture f;
        const QString added = f.tree.folder("Added");
        f.stored["watched_folders"] = storedList({folderRecord("shots", f.watched)});
        WatchedFoldersNotifier& notifier = f.start();
        // start leaves the load running, so the two adds below happen during it.
        QVERIFY(!notifier.isLoaded());
        notifier.addFolder(added);
        notifier.addFolder(f.watched);  // the stored list has it already
        await(notifier.loaded());

        const auto folders = f.container.read(watcherProvider).folders;
        // The stored folder keeps first place, the added one follows, and the repeated path adds
        // nothing.
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].id(), QStringLiteral("shots"));
        QCOMPARE(folders[1].path(), added);
        QTRY_COMPARE(storedCount(f), 2);
        // The folder added during the load is watched as soon as loading ends. The stored folder's
        // watch may come a little later, hence the QTRY on the next line.
        QVERIFY(f.service().isWatching(folders[1].id()));
        QTRY_VERIFY(f.service().isWatching("shots"));

        testing::writeTestImage(added + "/early.jpg", "JPEG");
        QTRY_COMPARE_WITH_TIMEOUT(f.folder(1).processedFiles(), 1, 30000);
        // Its output lands under out/Added, named after the added folder.
        QVERIFY(isDecodableImage(f.output + "/Added/early.jpg"));
    }

    void theListOperationsAreStored() {
        Fixture f;
        WatchedFoldersNotifier& notifier = f.startLoaded();

        notifier.addFolder(f.watched);
        notifier.addFolder(f.watched);
        // The exact repeat is ignored, but the path with a trailing separator is kept as a second
        // folder, so the list holds two.
        notifier.addFolder(f.watched + "/");
        QCOMPARE(f.container.read(watcherProvider).folders.size(), 2);
        const WatchedFolder first = f.folder(0);
        const WatchedFolder second = f.folder(1);
        QVERIFY(f.service().isWatching(first.id()));

        const WatchedFolder changed = first.copyWith({.presetOverride = CompressionPreset::web});
        notifier.updateFolderSettings(first.id(), changed);
        // updateFolderSettings and removeFolder ignore unknown ids.
        notifier.updateFolderSettings("no such id", changed);
        QCOMPARE(f.folder(0), changed);
        notifier.removeFolder(second.id());
        notifier.removeFolder("no such id");
        QVERIFY(!f.service().isWatching(second.id()));

        QTRY_COMPARE(storedCount(f), 1);
        QTRY_COMPARE(f.store.stored()["watched_folders"][0].get<std::string>(), changed.toJson().dump());
        // The launch-at-login switch is stored too, as false, although it was never changed.
        QCOMPARE(f.store.stored()["auto_start_enabled"].get<bool>(), false);
    }

    void aMissingFolderStaysListedButUnwatched() {
        Fixture f;
        const QString missing = f.tree.path("missing");
        f.stored["watched_folders"] = storedList({folderRecord("gone", missing), folderRecord("shots", f.watched)});
        f.startLoaded();

        QTRY_VERIFY(f.service().isWatching("shots"));
        QVERIFY(!f.service().isWatching("gone"));
        // A missing path is reported once and stays listed and enabled, but it is not watched.
        QCOMPARE(f.log.count("⚠️ Watched folder does not exist: " + missing), 1);
        QCOMPARE(f.container.read(watcherProvider).folders.size(), 2);
        QVERIFY(f.folder(0).isEnabled());
    }
};

QTEST_GUILESS_MAIN(WatchedFoldersNotifierTest)
#include "WatchedFoldersNotifierTest.moc"
