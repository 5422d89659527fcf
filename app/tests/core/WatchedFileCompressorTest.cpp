/*
 * Tests WatchedFileCompressor, which picks the destination for a watched folder's images and
 * compresses one found image into it. Each test builds its own container on a temporary store.
 * Each also runs inside a LiveWatchScope with short WatcherTimings, set in init and reset in
 * cleanup. The tests cover the order in which the destination is chosen, the skip of an image
 * whose output already exists, and a compressor destroyed while its compress task is still
 * waiting.
 */
#include <QDir>
#include <QFileInfo>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "features/settings/models/AppSettings.hpp"
#include "features/watcher/services/WatchedFileCompressor.hpp"
#include "support/Await.hpp"
#include "support/FileTree.hpp"
#include "support/MessageLog.hpp"
#include "support/RecordingServices.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <memory>
#include <optional>
#endif

using namespace app;
using app::testing::await;
using app::testing::FileTree;
using namespace std::chrono_literals;

namespace {

// Default settings with only the output folder and the formats replaced; the formats default to
// webp alone.
AppSettings settingsWith(const QString& outputFolder, QStringList formats = {"webp"}) {
    return AppSettings().copyWith({.outputFolder = outputFolder, .targetFormats = std::move(formats)});
}

}  // namespace

class WatchedFileCompressorTest : public QObject {
    Q_OBJECT

    std::optional<testing::LiveWatchScope> m_live;

private slots:
    void init() {
        m_live.emplace(WatcherTimings{20ms, 20ms, 50ms, 10ms});
    }
    void cleanup() {
        m_live.reset();
    }

    // The folder's own output folder, else the settings', else the default one below HOME;
    // always in a folder named like the watched one, however its path ends.
    void theDestinationFollowsTheFolderThenTheSettingsThenTheDefault_data() {
        QTest::addColumn<QString>("folderPath");
        QTest::addColumn<QString>("ownOutput");
        QTest::addColumn<QString>("settingsOutput");
        QTest::addColumn<QString>("expected");
        // In ownOutput, "-" means the folder has no override at all, while an empty text is an
        // override that is set but empty.
        QTest::newRow("own folder first") << "in/Shots" << "own" << "chosen" << "own/Shots";
        QTest::newRow("empty own folder counts as none") << "in/Shots" << "" << "chosen" << "chosen/Shots";
        QTest::newRow("settings next") << "in/Shots" << "-" << "chosen" << "chosen/Shots";
        QTest::newRow("default last") << "in/Shots" << "-" << "" << "home/Pictures/Sablefin/Output/Shots";
        QTest::newRow("trailing separators") << "in/Shots//" << "-" << "chosen" << "chosen/Shots";
    }
    void theDestinationFollowsTheFolderThenTheSettingsThenTheDefault() {
        QFETCH(QString, folderPath);
        QFETCH(QString, ownOutput);
        QFETCH(QString, settingsOutput);
        QFETCH(QString, expected);
        FileTree tree;
        // HOME points into the tree, so the last row's default destination lands inside it.
        testing::EnvironmentScope environment("HOME", tree.folder("home"));
        testing::TemporaryPreferenceStore store;
        ProviderContainer container;
        store.install(container);
        WatchedFileCompressor compressor(container);
        // An empty text stays empty, so an empty override or settings folder is not turned into
        // the tree's root.
        const auto inTree = [&tree](const QString& relative) { return relative.isEmpty() ? relative : tree.path(relative); };
        WatchedFolder folder(QStringLiteral("shots"), tree.path(folderPath));
        if (ownOutput != QStringLiteral("-")) {
            folder = folder.copyWith({.outputDirectoryOverride = inTree(ownOutput)});
        }
        const QString destination = await(compressor.destinationOf(folder, settingsWith(inTree(settingsOutput))));
        QCOMPARE(destination, tree.path(expected));
    }

    void anImageLandsInTheDestinationOnceAndThenCountsAsDone() {
        FileTree tree;
        testing::RecordingServices services;
        testing::TemporaryPreferenceStore store;
        ProviderContainer container;
        store.install(container);
        WatchedFileCompressor compressor(container);
        const QString image = testing::writeTestImage(tree.path("Shots/photo.png"), "PNG");
        const WatchedFolder folder(QStringLiteral("shots"), tree.path("Shots"));
        const AppSettings settings = settingsWith(tree.folder("out"));

        // compress yields true once it has written an output. With webp as the only format, the
        // result is out/Shots/photo.webp.
        QVERIFY(await(compressor.compress(image, folder, settings)));
        QVERIFY(QFileInfo(tree.path("out/Shots/photo.webp")).isFile());
        // The source's own folder does not matter here: a path in an unrelated folder still counts
        // as done, because out/Shots holds photo.webp.
        QVERIFY(WatchedFileCompressor::hasOutput(tree.path("out/Shots"), tree.path("elsewhere/photo.webp")));

        // Its output is there now: a second find of the same name is passed over.
        const QString again = testing::writeTestImage(tree.path("Shots/photo.webp"), "PNG");
        testing::MessageLog log;
        // This time compress yields false and logs the skip exactly once.
        QVERIFY(!await(compressor.compress(again, folder, settings)));
        QCOMPARE(log.count("⏭️ Skipping " + again + " - Output already exists"), 1);
    }

    // The work waits before it looks at the file; a compressor gone meanwhile (its list
    // went with the application) neither touches what is gone nor starts an engine.
    void aCompressorGoneDuringItsWaitDoesNothingMore() {
        FileTree tree;
        testing::TemporaryPreferenceStore store;
        auto container = std::make_unique<ProviderContainer>();
        store.install(*container);
        auto compressor = std::make_unique<WatchedFileCompressor>(*container);
        const QString image = testing::writeTestImage(tree.path("Shots/photo.png"), "PNG");
        const WatchedFolder folder(QStringLiteral("shots"), tree.path("Shots"));
        // The task is made but not awaited, so its wait is still running when the compressor and
        // then the container are destroyed.
        QCoro::Task<bool> running = compressor->compress(image, folder, settingsWith(tree.path("out")));
        compressor.reset();
        container.reset();
        // Awaited afterwards, it yields false, and no output folder was created.
        QVERIFY(!await(std::move(running)));
        QVERIFY(!QFileInfo::exists(tree.path("out")));
    }
};

QTEST_GUILESS_MAIN(WatchedFileCompressorTest)
#include "WatchedFileCompressorTest.moc"
