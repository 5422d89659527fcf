/*
 * Tests for FolderWatcherService. scanExistingFiles lists the images already in a folder.
 * watchFolder, stopWatching and isWatching manage one watch per folder id, and new images are
 * reported through the fileEvent signal. The service logs through Qt messages, which MessageLog
 * captures so the tests can compare exact lines. Short WatcherTimings are installed before each
 * test and removed after it, so QTRY waits end quickly. The Events helper collects each fileEvent
 * in the order it was emitted.
 */
#include <QDir>
#include <QFile>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "features/watcher/services/FolderWatcherService.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#include "support/Await.hpp"
#include "support/FileTree.hpp"
#include "support/MessageLog.hpp"
#include "support/TestScopes.hpp"

#include <optional>
#include <vector>
#endif

using namespace app;
using app::testing::await;
using app::testing::FileTree;
using app::testing::MessageLog;

namespace {

using namespace std::chrono_literals;

// QVERIFY in this void helper returns from the helper only, and the test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes paths relative to the tree root so rows can name them without the temporary folder.
QStringList relativeTo(const FileTree& tree, const QStringList& paths) {
    QStringList relative;
    for (const QString& path : paths) {
        relative.append(QDir(tree.root()).relativeFilePath(path));
    }
    return relative;
}

// The events the service put out, in order.
struct Events {
    // Tying the connection to context drops it when Events is destroyed, so the lambda never uses
    // a dead object.
    explicit Events(FolderWatcherService& service) {
        QObject::connect(&service, &FolderWatcherService::fileEvent, &context,
                         [this](const FileEvent& event) { received.push_back(event); });
    }
    int size() const { return static_cast<int>(received.size()); }

    QObject context;
    std::vector<FileEvent> received;
};

}  // namespace

class FolderWatcherServiceTest : public QObject {
    Q_OBJECT

    std::optional<testing::WatcherTimingsScope> m_timings;

private slots:
    // A fresh scope per test means no timing setting carries over from one test to the next.
    void init() { m_timings.emplace(WatcherTimings{20ms, 50ms, 50ms, 10ms}); }
    void cleanup() { m_timings.reset(); }

    // Flat lists only top-level images. Recursive also follows the link to elsewhere, matches
    // extensions in any case and visits the loop link back to w without listing anything twice. A
    // file named only ".png", a text file and a folder named like an image are never listed.
    void scansListImagesFlatOrDeep_data() {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("flat") << false << QStringList{"w/a.png"};
        QTest::newRow("recursive, links followed")
            << true << QStringList{"w/a.png", "w/linked/far.webp", "w/sub/b.JPG", "w/sub/deeper/c.avif"};
    }
    void scansListImagesFlatOrDeep() {
        QFETCH(bool, recursive);
        QFETCH(QStringList, found);
        FileTree tree;
        tree.file("w/a.png");
        tree.file("w/notes.txt");
        tree.file("w/.png");
        tree.folder("w/folder.png");
        tree.file("w/sub/b.JPG");
        tree.file("w/sub/deeper/c.avif");
        tree.file("elsewhere/far.webp");
        tree.link("w/linked", tree.path("elsewhere"));
        tree.link("w/sub/loop", tree.path("w"));
        FolderWatcherService service;
        const WatchedFolder folder("id", tree.path("w"), recursive);

        QStringList listed = relativeTo(tree, await(service.scanExistingFiles(folder)));
        // The service's order is not checked, only the set of paths.
        listed.sort();
        QCOMPARE(listed, found);
    }

    // A missing folder gives an empty scan, and watching it starts nothing and logs exactly one
    // warning naming the path.
    void aMissingFolderScansNothingAndIsNotWatched() {
        FileTree tree;
        MessageLog log;
        FolderWatcherService service;
        const WatchedFolder folder("id", tree.path("missing"));

        QVERIFY(await(service.scanExistingFiles(folder)).isEmpty());
        service.watchFolder(folder);
        QVERIFY(!service.isWatching("id"));
        QCOMPARE(log.lines(), QStringList{"⚠️ Watched folder does not exist: " + tree.path("missing")});
    }

    // An empty file, a non-image and a file deleted right after writing give no event; only
    // photo.jpg does. Its event carries the full WatchedFolder record.
    void onlyCompleteImagesBecomeEvents() {
        FileTree tree;
        MessageLog log;
        FolderWatcherService service;
        Events events(service);
        const WatchedFolder folder("id", tree.folder("w"), false, true, 55);
        service.watchFolder(folder);
        QCOMPARE(log.lines(), QStringList{QString("👀 Started watching: %1 (ID: id)").arg(folder.path())});

        writeFile(tree.path("w/empty.png"), "");
        writeFile(tree.path("w/text.txt"), "words");
        writeFile(tree.path("w/gone.jpg"), "bytes");
        QVERIFY(QFile::remove(tree.path("w/gone.jpg")));
        writeFile(tree.path("w/photo.jpg"), "bytes");

        QTRY_COMPARE(events.size(), 1);
        const auto event = events.received.at(0);
        QCOMPARE(event.path, tree.path("w/photo.jpg"));
        QCOMPARE(event.folder, folder);
        QCOMPARE(log.startingWith("📸"),
                 QStringList{QString("📸 New Image Detected: %1 (Folder: %2)").arg(event.path, folder.path())});
    }

    // Watching the same id again stops the old watch, logging one stop line and a second start
    // line, and later events carry the new record. Watching a disabled copy leaves nothing
    // watched, and together with the explicit stop that adds exactly one more stop line.
    void watchingAgainReplacesTheWatchAndItsRecord() {
        FileTree tree;
        MessageLog log;
        FolderWatcherService service;
        Events events(service);
        const WatchedFolder first("id", tree.folder("w"));
        const WatchedFolder second = first.copyWith({.presetOverride = CompressionPreset::max});
        service.watchFolder(first);
        service.watchFolder(second);
        QCOMPARE(log.count("🛑 Stopped watching folder ID: id"), 1);
        QCOMPARE(log.count("👀 Started watching: "), 2);

        writeFile(tree.path("w/photo.png"), "bytes");
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.received.at(0).folder, second);

        service.watchFolder(second.copyWith({.isEnabled = false}));
        QVERIFY(!service.isWatching("id"));
        service.stopWatching("id");
        QCOMPARE(log.count("🛑 Stopped watching folder ID: id"), 2);
    }
};

QTEST_GUILESS_MAIN(FolderWatcherServiceTest)
#include "FolderWatcherServiceTest.moc"
