/*
 * Drives whole compression runs through the provider container, using the real engine, a temporary
 * preference store and a temporary HOME. The tests then check the files written, the stored
 * settings, the history entries, the analytics events, and the values the running and progress
 * flags took. Fixture wires this up: it plants stored settings, points HOME at its tree, builds
 * the container and, unless started fresh, waits for settings and history to load before listening
 * to the two flags. History and analytics arrive after the run returns, so tests poll them with
 * QTRY macros.
 */
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/async/Tasks.hpp"
#include "core/engine/EngineRunner.hpp"
#include "core/util/Numbers.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "support/Await.hpp"
#include "support/FileTree.hpp"
#include "support/Printers.hpp"
#include "support/RecordingServices.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#endif

using namespace app;
using app::testing::await;
using app::testing::FileTree;
using Json = nlohmann::ordered_json;

namespace {

// A container on a throw-away store, HOME in a throw-away folder, the real engine, and
// the values each flag took during a run.
struct Fixture {
    // Put back after the container is gone, with the runs it still had.
    testing::EnvironmentScope environment;
    // Members are destroyed in reverse order of declaration, so context goes first, then
    // container, and environment and engine go last.
    testing::EngineScope engine{testing::realEnginePath()};
    FileTree tree;
    testing::TemporaryPreferenceStore store;
    testing::RecordingServices services;
    std::unique_ptr<ProviderContainer> container;
    // context owns the flag listeners; compressing and progress collect each reported value in
    // order.
    QObject context;
    QList<bool> compressing;
    QList<double> progress;

    // loaded waits for settings and history before a test starts; fresh leaves both unread.
    enum class Start { loaded, fresh };

    explicit Fixture(const Json& settings = Json::object(), Start start = Start::loaded) {
        // Settings are planted as their dumped JSON text under "app_settings".
        store.plant(Json{{"app_settings", settings.dump()}});
        // HOME points into the tree, so the default output folder falls under it, at the path
        // defaultOutput gives.
        environment.set("HOME", tree.path("home"));
        container = std::make_unique<ProviderContainer>();
        store.install(*container);
        if (start == Start::fresh) {
            return;  // nothing read yet, as right after the application started
        }
        await(container->get(settingsProvider).loaded());
        await(container->get(historyProvider).loaded());
        // Listening starts only after loading, so the lists hold only values from runs the test
        // itself starts.
        container->listen(isCompressingProvider, &context, [this](bool value) { compressing.append(value); });
        container->listen(compressionProgressProvider, &context, [this](double value) { progress.append(value); });
    }

    // Each helper awaits its task, so a test goes on only once the queue change or the run has
    // finished.
    void add(const QStringList& paths) { await(container->get(imageListProvider).addImages(paths)); }
    QList<ImageItem> queue() { return container->read(imageListProvider); }
    void run() { await(container->get(compressImagesProvider).compressQueue()); }
    QString defaultOutput() const { return tree.path("home/Pictures/Sablefin/Output"); }
};

// Writes a 16 by 16 JPEG at the path relative to tree and returns its full path.
QString jpeg(const FileTree& tree, const QString& relative) {
    return testing::writeTestImage(tree.path(relative), "JPEG", 16, 16);
}

}  // namespace

class CompressionQueueTest : public QObject {
    Q_OBJECT

private slots:
    void aQueueOfCompletedFilesChangesNothing() {
        Fixture fixture;
        const QString file = jpeg(fixture.tree, "a.jpg");
        fixture.add({file});
        // With the only item marked completed by hand, compressQueue has nothing to do; the checks
        // below show that flags, settings, output path and the item itself stay untouched.
        const ImageItem done = fixture.queue()[0].copyWith({.status = CompressionStatus::completed});
        fixture.container->get(imageListProvider).updateImageByPath(file, done);

        fixture.run();
        QVERIFY(fixture.compressing.isEmpty());
        QVERIFY(fixture.progress.isEmpty());
        QCOMPARE(fixture.container->read(hasCompletedCompressionProvider), false);
        QCOMPARE(fixture.container->read(lastOutputPathProvider), std::optional<QString>());
        QCOMPARE(fixture.container->read(settingsProvider).outputFolder(), QString());
        QCOMPARE(fixture.queue()[0], done);
        // processEvents lets any queued event delivery happen before the check that none was sent.
        QCoreApplication::processEvents();
        QVERIFY(fixture.services.eventNames().isEmpty());
    }

    void droppedFoldersGoIntoSubFoldersOfTheDefaultFolder() {
        // The stored quality 60 and preset max must reach every history entry and the analytics
        // event.
        Fixture fixture(Json{{"quality", 60}, {"preset", "max"}});
        FileTree& tree = fixture.tree;
        jpeg(tree, "drop/a.jpg");
        jpeg(tree, "drop/inner/b.jpg");
        jpeg(tree, "second/drop/d.jpg");
        const QString loose = jpeg(tree, "c.jpg");
        // Two folders and one loose file give three queue entries, because a folder is one entry
        // holding its files.
        fixture.add({tree.path("drop"), loose, tree.path("second/drop")});
        QCOMPARE(fixture.queue().size(), 3);

        fixture.run();
        // Files found below a dropped folder go into a sub-folder named after it; two
        // dropped folders of one name share it.
        const QString out = fixture.defaultOutput();
        // b.jpg sits in drop/inner on disk yet is expected in drop, so files found deeper below a
        // dropped folder go into that folder's output sub-folder.
        for (const char* file : {"drop/a.jpg", "drop/b.jpg", "c.jpg",
                                    "drop/d.jpg"}) {
            QVERIFY2(QFileInfo::exists(out + "/" + file), file);
        }
        // The default folder was stored and is the run's folder.
        QCOMPARE(fixture.container->read(settingsProvider).outputFolder(), out);
        QCOMPARE(fixture.container->read(lastOutputPathProvider), std::optional<QString>(out));
        // The running flag goes true at the start and false at the end, and progress ends back at
        // 0.
        QCOMPARE(fixture.compressing, (QList<bool>{true, false}));
        QCOMPARE(fixture.progress.last(), 0.0);
        QCOMPARE(fixture.container->read(hasCompletedCompressionProvider), true);
        for (const ImageItem& entry : fixture.queue()) {
            QCOMPARE(entry.computedStatus(), CompressionStatus::completed);
        }
        QCOMPARE(fixture.queue()[0].children().size(), 2);

        // History is written after the run returns, so QTRY polls until all four entries are
        // there.
        QTRY_COMPARE(fixture.container->read(historyProvider).size(), 4);
        QStringList historyPaths;
        for (const CompressionHistoryItem& item : fixture.container->read(historyProvider)) {
            historyPaths.append(item.filePath);
            QCOMPARE(item.preset, QStringLiteral("max"));
            QCOMPARE(item.quality, 60);
            QCOMPARE(item.savedPercent, savedPercent(item.originalSize, item.compressedSize));
            QCOMPARE(QFileInfo(item.filePath).size(), item.compressedSize);
        }
        QVERIFY(historyPaths.contains(out + "/drop/a.jpg"));
        QVERIFY(historyPaths.contains(out + "/drop/b.jpg"));

        QTRY_VERIFY(fixture.services.eventNames().contains("image_compression"));
        const auto& event = fixture.services.analytics->events.last();
        QCOMPARE(event.name, QStringLiteral("image_compression"));
        // Counts are qint64 here: image_count is 4 files, not 3 queue entries.
        QVERIFY(event.parameters == (AnalyticsParameters{{"image_count", qint64(4)},
                                                          {"preset", QString("max")},
                                                          {"quality", qint64(60)}}));
    }

    // Under the auto target one PNG gives three outputs, avif, webp and png, with one history
    // entry and one format result each.
    void aPngUnderAutoAddsThreeHistoryEntries() {
        Fixture fixture;
        fixture.add({testing::writeTestImage(fixture.tree.path("photo.png"))});
        fixture.run();
        QTRY_COMPARE(fixture.container->read(historyProvider).size(), 3);
        QStringList names;
        for (const CompressionHistoryItem& item : fixture.container->read(historyProvider)) {
            names.append(item.fileName);
        }
        // Newest first.
        QCOMPARE(names, (QStringList{"photo.avif", "photo.webp", "photo.png"}));
        QCOMPARE(fixture.queue()[0].formatResults().size(), 3);
    }

    // The output folder pictures plus the sub-folder photos is the dropped folder itself.
    void anOutputFolderAroundADroppedFolderLeavesItsFilesAlone() {
        Fixture fixture;
        // Outputs of the dropped folder "photos" would land on its own files.
        const QString input = jpeg(fixture.tree, "pictures/photos/a.jpg");
        // The input bytes are kept so the check below can show the file was not overwritten.
        const QByteArray before = [&] {
            QFile file(input);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        fixture.container->get(settingsProvider).setOutputFolder(fixture.tree.path("pictures"));
        fixture.add({fixture.tree.path("pictures/photos")});
        fixture.run();

        const ImageItem child = fixture.queue()[0].children()[0];
        // The clash fails that child with a save error instead of overwriting the input, and no
        // history entry is added.
        QCOMPARE(child.status(), CompressionStatus::failed);
        QVERIFY2(child.errorMessage()->startsWith("Failed to save file: "), qPrintable(*child.errorMessage()));
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.container->read(historyProvider).size(), 0);
    }

    // Progress steps one twelfth per file, from 1/12 to 12/12, then goes back to 0.0; values are
    // compared exactly, so each must equal n divided by 12.
    void twelveFilesReportProgressInTwelfths() {
        Fixture fixture;
        QStringList files;
        for (int n = 0; n < 12; ++n) {
            files.append(jpeg(fixture.tree, QString("p%1.jpg").arg(n)));
        }
        fixture.add(files);
        fixture.run();
        QList<double> expected;
        for (int n = 1; n <= 12; ++n) {
            expected.append(static_cast<double>(n) / 12);
        }
        expected.append(0.0);
        QCOMPARE(fixture.progress, expected);
        QTRY_COMPARE(fixture.container->read(historyProvider).size(), 12);
    }

    void aFailedFileIsTakenAgainAndKeepsItsMessage() {
        Fixture fixture;
        const QString out = fixture.tree.folder("chosen");
        fixture.container->get(settingsProvider).setOutputFolder(out);
        const QString file = jpeg(fixture.tree, "a.jpg");
        fixture.add({file});
        // A failed entry is taken again in the next run, and its earlier message stays on it even
        // after it succeeds.
        const ImageItem failed = fixture.queue()[0].copyWith(
            {.status = CompressionStatus::failed, .errorMessage = QStringLiteral("Exception: earlier")});
        fixture.container->get(imageListProvider).updateImageByPath(file, failed);

        fixture.run();
        QCOMPARE(fixture.queue()[0].status(), CompressionStatus::completed);
        QCOMPARE(fixture.queue()[0].errorMessage(), QStringLiteral("Exception: earlier"));
        QVERIFY(QFileInfo::exists(out + "/a.jpg"));
        QCOMPARE(fixture.container->read(lastOutputPathProvider), std::optional<QString>(out));
    }

    void anUnmakeableDefaultFolderEndsTheRunWithFlagsReset() {
        Fixture fixture;
        // HOME is a file, so nothing can be made below it.
        fixture.environment.set("HOME", fixture.tree.file("home-is-a-file"));
        const QString file = jpeg(fixture.tree, "a.jpg");
        fixture.add({file});

        // When the default folder cannot be made the run throws runtime_error. The flags still go
        // true then false, progress is 0, nothing counts as completed, the item stays pending and
        // no compression event is sent.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fixture.run());
        QCOMPARE(fixture.compressing, (QList<bool>{true, false}));
        QCOMPARE(fixture.container->read(compressionProgressProvider), 0.0);
        QCOMPARE(fixture.container->read(hasCompletedCompressionProvider), false);
        QCOMPARE(fixture.queue()[0].status(), CompressionStatus::pending);
        QCoreApplication::processEvents();
        QVERIFY(!fixture.services.eventNames().contains("image_compression"));
    }

    void aRunStartedBeforeTheSettingsAreReadUsesTheStoredOnes() {
        FileTree chosen;
        // Fresh start: settings and history are not read beforehand and no flag listeners are
        // attached.
        Fixture fixture(Json{{"outputFolder", chosen.root().toStdString()}, {"quality", 40}}, Fixture::Start::fresh);
        const QString file = jpeg(fixture.tree, "a.jpg");
        // Queued before the settings holder exists: it starts its read only when the run
        // asks for it.
        fixture.add({file});
        QCOMPARE(fixture.queue().size(), 1);
        // Queueing alone did not load the settings.
        QVERIFY(!fixture.container->get(settingsProvider).isLoaded());

        fixture.run();
        QVERIFY(QFileInfo::exists(chosen.path("a.jpg")));
        // The stored folder and quality are used, not the defaults: no default folder is made and
        // the history entry has quality 40.
        QVERIFY(!QFileInfo::exists(fixture.defaultOutput()));
        QCOMPARE(fixture.container->read(lastOutputPathProvider), std::optional<QString>(chosen.root()));
        QCOMPARE(fixture.container->read(settingsProvider).outputFolder(), chosen.root());
        QTRY_COMPARE(fixture.container->read(historyProvider).size(), 1);
        QCOMPARE(fixture.container->read(historyProvider).at(0).quality, 40);
    }

    // The run goes on in the engine; nothing of the container may be touched once it is gone
    // (AddressSanitizer sees it when it is).
    void aContainerDestroyedDuringARunIsNotTouchedAgain() {
        Fixture fixture;
        FileTree temporary;
        // TMPDIR points at an empty folder, so once that folder is no longer empty the engine has
        // started work.
        testing::EnvironmentScope environment("TMPDIR", temporary.root());
        const QString out = fixture.tree.folder("chosen");
        fixture.container->get(settingsProvider).setOutputFolder(out);
        fixture.add({jpeg(fixture.tree, "a.jpg"), jpeg(fixture.tree, "b.jpg")});

        // launch starts the task without waiting, so the container can be reset mid-run.
        launch(fixture.container->get(compressImagesProvider).compressQueue());
        QTRY_VERIFY(!QDir(temporary.root()).isEmpty());  // the engine runs
        // The container is deleted while engine steps are still pending; the checks below wait up
        // to 30 seconds each for the outputs and for the temporary folder to empty.
        fixture.container.reset();

        // The steps end: outputs copied, their temporary folders removed, progress reported.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out + "/a.jpg") && QFileInfo::exists(out + "/b.jpg"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(temporary.root()).isEmpty(), 30000);
        QCoreApplication::processEvents();
    }

    // Keys are file paths and values are output sub-folders joined from the folder names: a.png in
    // top maps to "top", b.png in top/in to "top/in", and the loose file gets no entry.
    void nestedFoldersMapToJoinedNames() {
        FileTree tree;
        const ImageItem inner = ImageItem::fromFolder(tree.folder("top/in"), {ImageItem("/x/top/in/b.png", "b.png", 1)});
        const ImageItem top = ImageItem::fromFolder(tree.folder("top"), {ImageItem("/x/top/a.png", "a.png", 1), inner});
        const QHash<QString, QString> map =
            relativeOutputFolders({top, ImageItem("/x/loose.png", "loose.png", 1)});
        QCOMPARE(map, (QHash<QString, QString>{{"/x/top/a.png", "top"}, {"/x/top/in/b.png", "top/in"}}));
    }
};

QTEST_GUILESS_MAIN(CompressionQueueTest)
#include "CompressionQueueTest.moc"
