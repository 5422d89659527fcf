/*
 * Tests CompressionService by running compressImages over temporary file trees and checking the
 * returned items, the per-image updates, progress calls, history entries, crash reports and
 * analytics events. The compress helper wraps one call with recording callbacks and collects
 * everything into an Outcome. TempScope points TMPDIR at a fresh folder so the service's left-over
 * working folders can be counted, and RefusingFolder makes an output folder reject new files. init
 * and cleanup give every test an EngineScope on the real engine, which some tests shadow with a
 * local EngineScope of their own. The last tests cover the default output path and the check of a
 * stored output folder.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/engine/EngineRunner.hpp"
#include "core/util/Numbers.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/services/CompressionService.hpp"
#include "features/compression/services/PermissionDeniedException.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "support/Await.hpp"
#include "support/FileTree.hpp"
#include "support/Printers.hpp"
#include "support/RecordingServices.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"

#include <unistd.h>

#include <optional>
#include <vector>
#endif

using namespace app;
using app::testing::await;
using app::testing::EngineScope;
using app::testing::EnvironmentScope;
using app::testing::FileTree;
using Json = nlohmann::ordered_json;

namespace {

// One per-image update: the image's index in the input list and the item as it was reported at
// that moment.
struct Update {
    int index;
    ImageItem item;
};

// One compressImages call with everything it reported.
struct Outcome {
    // The list compressImages returned; twelveImagesRunInGroupsOfFive checks that it keeps the
    // input order.
    QList<ImageItem> results;
    // In the order the callback fired; tests read a compressing status as the image's start and
    // any other status as its end.
    std::vector<Update> updates;
    // Each (processed, total) pair passed to onProgress, in call order.
    std::vector<std::pair<int, int>> progress;
    struct History {
        FileResult result;
        QString outputPath;
    };
    // One entry per onHistoryItem call, in call order.
    std::vector<History> history;
};

// Uses a new CompressionService for every call, with preset balanced and quality 70, and blocks on
// the coroutine through await; the lambdas capture outcome by reference, which holds because await
// has finished before outcome is returned.
Outcome compress(const QList<ImageItem>& images, const QString& outputFolder, const QStringList& formats,
                 std::optional<QHash<QString, QString>> relativePaths = std::nullopt) {
    Outcome outcome;
    CompressionService service;
    CompressionService::Options options;
    // Maps an input path to a sub-folder below outputFolder; nullopt leaves the option unset, so
    // every output lands directly in outputFolder.
    options.relativePaths = std::move(relativePaths);
    options.onProgress = [&outcome](int processed, int total) { outcome.progress.emplace_back(processed, total); };
    // The history callback records at once and ends without suspending, so every entry is in place
    // when await returns.
    options.onHistoryItem = [&outcome](ImageItem, FileResult result, QString path) -> QCoro::Task<void> {
        outcome.history.push_back({std::move(result), std::move(path)});
        co_return;
    };
    outcome.results = await(service.compressImages(
        images, [&outcome](int index, const ImageItem& item) { outcome.updates.push_back({index, item}); },
        outputFolder, CompressionPreset::balanced, 70, formats, std::move(options)));
    return outcome;
}

// Formats in the order of formatResults, compared against ordered lists such as {"PNG", "WEBP",
// "AVIF"}.
QStringList formatsOf(const ImageItem& item) {
    QStringList formats;
    for (const FormatResult& result : item.formatResults()) {
        formats.append(result.format);
    }
    return formats;
}

// The folders "Sablefin_<index>..." in the system's temporary folder.
QStringList temporaryFolders() {
    // Only folders count, and with a TempScope alive QDir::temp() follows the TMPDIR it set, so
    // only this test's folders are seen.
    return QDir::temp().entryList({"Sablefin_*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, which then fails the byte comparison
    // instead of ending the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a temporary folder of its own, so the left-over folders can be counted.
class TempScope {
public:
    // m_dir is declared first, so its root exists before TMPDIR is pointed at it, and TMPDIR is
    // restored before m_dir is destroyed.
    TempScope() : m_environment("TMPDIR", m_dir.root()) {}

private:
    FileTree m_dir;
    testing::EnvironmentScope m_environment;
};

// Makes a folder refuse new files even to root, and lifts that again at the end.
class RefusingFolder {
public:
    // A normal user loses the write bit and keeps read and traverse; root ignores permission bits,
    // so it needs the immutable attribute from chattr, and made is true only if chattr exits with
    // 0.
    explicit RefusingFolder(QString path) : m_path(std::move(path)) {
        if (::geteuid() != 0) {
            m_made = QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            m_made = QProcess::execute("chattr", {"+i", m_path}) == 0;
            m_immutable = m_made;
        }
    }
    // Undoes whichever change was tried; for a normal user the owner's read, write and execute
    // bits are set again even when m_made is false.
    ~RefusingFolder() {
        if (m_immutable) {
            QProcess::execute("chattr", {"-i", m_path});
        } else {
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // False means the folder still accepts files, and the caller skips the test.
    bool made() const { return m_made; }

private:
    QString m_path;
    bool m_made = false;
    // Set only in the root branch and only when chattr succeeded; it picks chattr -i in the
    // destructor.
    bool m_immutable = false;
};

}  // namespace

// QTest runs each private slot as a test, with init before it and cleanup after it.
class CompressionServiceTest : public QObject {
    Q_OBJECT

    std::optional<EngineScope> m_engine;

private slots:
    // The engine is held in an optional so cleanup can end its scope before the next test makes a
    // new one.
    void init() { m_engine.emplace(testing::realEnginePath()); }
    void cleanup() { m_engine.reset(); }

    // Auto on a PNG gives PNG, WEBP and AVIF outputs in that order; the item's compressed size is
    // the smallest of the three files and savedPercent is computed from the original size and that
    // smallest size.
    void aPngUnderAutoGivesThreeOutputs() {
        TempScope temp;
        testing::RecordingServices services;
        FileTree tree;
        const ImageItem image = ImageItem::fromFile(testing::writeTestImage(tree.path("in/photo.png")));
        const Outcome outcome = compress({image}, tree.folder("out"), {"auto"});

        const ImageItem& done = outcome.results[0];
        QCOMPARE(done.status(), CompressionStatus::completed);
        QCOMPARE(formatsOf(done), (QStringList{"PNG", "WEBP", "AVIF"}));
        const QStringList outputs{"photo.png", "photo.webp", "photo.avif"};
        // Starts at the maximum so the first std::min takes the first output's size.
        qint64 smallest = std::numeric_limits<qint64>::max();
        for (int n = 0; n < outputs.size(); ++n) {
            const qint64 size = QFileInfo(tree.path("out/" + outputs[n])).size();
            QCOMPARE(done.formatResults()[n].compressedBytes, size);
            QCOMPARE(done.formatResults()[n].originalBytes, image.sizeInBytes());
            smallest = std::min(smallest, size);
        }
        QCOMPARE(done.compressedSizeInBytes(), smallest);
        QCOMPARE(done.savedPercent(), savedPercent(image.sizeInBytes(), smallest));

        // One history entry per output, in the same order, each with the file name and the full
        // output path.
        QCOMPARE(outcome.history.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(outcome.history[n].result.file, outputs[n]);
            QCOMPARE(outcome.history[n].outputPath, tree.path("out/" + outputs[n]));
        }
        // compressing, then completed; the temporary folder is gone.
        QCOMPARE(outcome.updates.size(), 2u);
        QCOMPARE(outcome.updates[0].item.status(), CompressionStatus::compressing);
        QCOMPARE(outcome.updates[1].item, done);
        // With one image progress is reported once, as (1, 1).
        QCOMPARE(outcome.progress, (std::vector<std::pair<int, int>>{{1, 1}}));
        // Needs the TempScope above: on success the service's working folder is removed.
        QVERIFY(temporaryFolders().isEmpty());
        QVERIFY(services.crash->reports.isEmpty());
    }

    // Each row gives the input's file name, the target list and the expected format results in
    // order.
    void theTargetsDecideTheOutputs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("expected");
        // Listing webp beside auto gives only PNG and WEBP, not the three that auto alone gives
        // for a PNG, and WEBP appears once.
        QTest::newRow("PNG under auto and webp") << "a.png" << QStringList{"auto", "webp"}
                                                 << QStringList{"PNG", "WEBP"};
        // Auto on a JPEG gives a single JPG output.
        QTest::newRow("JPEG under auto") << "a.jpg" << QStringList{"auto"} << QStringList{"JPG"};
        // The extension's case does not matter: A.PNG is treated as a PNG.
        QTest::newRow("upper-case PNG name") << "A.PNG" << QStringList{"auto"}
                                             << QStringList{"PNG", "WEBP", "AVIF"};
        QTest::newRow("PNG to avif") << "a.png" << QStringList{"avif"} << QStringList{"AVIF"};
    }
    void theTargetsDecideTheOutputs() {
        QFETCH(QString, name);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, expected);
        FileTree tree;
        // Only .jpg names get JPEG content; every other row, A.PNG included, gets PNG bytes.
        const bool jpeg = name.endsWith(".jpg");
        const ImageItem image =
            ImageItem::fromFile(testing::writeTestImage(tree.path("in/" + name), jpeg ? "JPEG" : "PNG"));
        const Outcome outcome = compress({image}, tree.folder("out"), targets);
        QCOMPARE(outcome.results[0].status(), CompressionStatus::completed);
        QCOMPARE(formatsOf(outcome.results[0]), expected);
        // The number of files in out equals the number of results, so no stray output is left
        // beside them.
        QCOMPARE(QDir(tree.path("out")).entryList(QDir::Files).size(), expected.size());
    }

    // The local EngineScope shadows the one from init, and REAL_ENGINE holds the real engine path
    // while it is in place. A requested format that yields no output is dropped from the results
    // with no error message and no crash report, as long as another format succeeds.
    void aFormatWithoutOutputLeavesNoTrace() {
        EnvironmentScope environment("REAL_ENGINE", testing::realEnginePath());
        EngineScope engine(testing::fakeEngine("no-webp"));
        testing::RecordingServices services;
        FileTree tree;
        const ImageItem image = ImageItem::fromFile(testing::writeTestImage(tree.path("in/a.png")));
        const Outcome outcome = compress({image}, tree.folder("out"), {"webp", "avif"});
        QCOMPARE(outcome.results[0].status(), CompressionStatus::completed);
        QCOMPARE(formatsOf(outcome.results[0]), QStringList{"AVIF"});
        QVERIFY(!outcome.results[0].errorMessage());
        QVERIFY(services.crash->reports.isEmpty());
    }

    // When the only requested format yields nothing, the image fails with a message naming the
    // format, the working folder is still removed, and one crash report and one analytics event
    // are sent with the stage engine_soft_failure.
    void noFormatSucceedingIsASoftFailure() {
        TempScope temp;
        testing::RecordingServices services;
        FileTree tree;
        const ImageItem image = ImageItem::fromFile(tree.file("in/Photo.PNG"));
        EngineScope engine(testing::fakeEngine("no-webp"));
        const Outcome outcome = compress({image}, tree.folder("out"), {"webp"});

        QCOMPARE(outcome.results[0].status(), CompressionStatus::failed);
        QCOMPARE(outcome.results[0].errorMessage(), QStringLiteral("Compression failed for format webp"));
        QCOMPARE(outcome.updates.back().item, outcome.results[0]);
        QVERIFY(temporaryFolders().isEmpty());

        // QTRY spins the event loop until the count matches, since the report may be sent after
        // compress has returned.
        QTRY_COMPARE(services.crash->reports.size(), 1);
        const auto& report = services.crash->reports[0];
        QCOMPARE(report.message, QStringLiteral("Compression failed: Compression failed for format webp"));
        QVERIFY(report.tags == (CrashTags{{"compression_stage", "engine_soft_failure"}}));
        // Dumped from ordered JSON, so key order matters too; fileExtension is "png" in lower case
        // although the input is Photo.PNG.
        QCOMPARE(report.contexts.dump(), Json::parse(R"({"compression":{"formats":["webp"],"preset":"balanced",
                                                         "quality":70,"fileExtension":"png"}})")
                                             .dump());
        QTRY_COMPARE(services.eventNames(), QStringList{"image_compression_failed"});
        const auto& parameters = services.analytics->events[0].parameters;
        // Three parameters, the first being the stage.
        QCOMPARE(parameters.size(), 3u);
        QVERIFY(parameters[0] == (std::pair<QString, AnalyticsValue>{"stage", QString("engine_soft_failure")}));
    }

    // The engine path names no file, so starting the engine would give the "Engine binary not
    // found" message of the next test; the plain message shows no run was tried.
    void noTargetFormatsFailWithoutRunningTheEngine() {
        FileTree tree;
        EngineScope engine(tree.path("no-engine"));
        const Outcome outcome = compress({ImageItem::fromFile(tree.file("a.png"))}, tree.folder("out"), {});
        QCOMPARE(outcome.results[0].status(), CompressionStatus::failed);
        QCOMPARE(outcome.results[0].errorMessage(), QStringLiteral("Compression failed"));
    }

    // A missing engine binary fails the image with a message prefixed "Exception: ", keeps the
    // working folder with its output sub-folder for inspection, and reports the stage exception
    // with a context of preset, quality and targetFormats.
    void anEngineErrorFailsTheImageAndKeepsItsFolder() {
        TempScope temp;
        testing::RecordingServices services;
        FileTree tree;
        const QString missing = tree.path("engine/engine_x86_64");
        EngineScope engine(missing);
        const Outcome outcome = compress({ImageItem::fromFile(tree.file("a.png"))}, tree.folder("out"), {"auto"});

        QCOMPARE(outcome.results[0].status(), CompressionStatus::failed);
        QCOMPARE(outcome.results[0].errorMessage(),
                 "Exception: Engine binary not found at: " + missing +
                     "\nPlease ensure the engine is built and in the correct location.");
        QCOMPARE(temporaryFolders().size(), 1);
        // Index 0 is used for the first image, so the folder name carries the prefix followed by
        // 0.
        QVERIFY(temporaryFolders()[0].startsWith("Sablefin_0"));
        QVERIFY(QFileInfo(QDir::temp().filePath(temporaryFolders()[0] + "/output")).isDir());

        QTRY_COMPARE(services.crash->reports.size(), 1);
        const auto& report = services.crash->reports[0];
        QVERIFY(report.error);
        QVERIFY(report.tags == (CrashTags{{"compression_stage", "exception"}}));
        QCOMPARE(report.contexts.dump(),
                 Json::parse(R"({"compression":{"preset":"balanced","quality":70,"targetFormats":["auto"]}})").dump());
        QTRY_COMPARE(services.eventNames(), QStringList{"image_compression_failed"});
        QVERIFY(services.analytics->events[0].parameters[0] ==
                (std::pair<QString, AnalyticsValue>{"stage", QString("exception")}));
    }

    // A mapping to a sub-folder that cannot be made fails the image with a message naming the
    // blocking path and no "Exception: " prefix, while the crash report still carries the stage
    // exception and the working folder is kept.
    void anUnmakeableDestinationFailsTheImage() {
        TempScope temp;
        testing::RecordingServices services;
        FileTree tree;
        const ImageItem image = ImageItem::fromFile(testing::writeTestImage(tree.path("in/a.jpg"), "JPEG"));
        // The mapped sub-folder would have to be made below a file.
        const QString blocker = tree.file("out/drop");
        const Outcome outcome =
            compress({image}, tree.path("out"), {"auto"}, QHash<QString, QString>{{image.path(), "drop"}});
        QCOMPARE(outcome.results[0].status(), CompressionStatus::failed);
        QVERIFY2(outcome.results[0].errorMessage()->contains(blocker), qPrintable(*outcome.results[0].errorMessage()));
        QVERIFY(!outcome.results[0].errorMessage()->startsWith("Exception: "));
        QCOMPARE(temporaryFolders().size(), 1);
        QTRY_COMPARE(services.crash->reports.size(), 1);
        QVERIFY(services.crash->reports[0].tags == (CrashTags{{"compression_stage", "exception"}}));
    }

    // Skipped when neither a permission change nor chattr could make the folder refuse files;
    // otherwise the image fails with PermissionDeniedException::kMessage.
    void aRefusedCopyIsAPermissionFailure() {
        TempScope temp;
        testing::RecordingServices services;
        FileTree tree;
        const ImageItem image = ImageItem::fromFile(testing::writeTestImage(tree.path("in/a.png")));
        const QString out = tree.folder("out");
        RefusingFolder refusing(out);
        if (!refusing.made()) {
            QSKIP("cannot make a folder that refuses new files here (chattr +i unavailable)");
        }
        const Outcome outcome = compress({image}, out, {"auto"});
        QCOMPARE(outcome.results[0].status(), CompressionStatus::failed);
        QCOMPARE(outcome.results[0].errorMessage(), QString(PermissionDeniedException::kMessage));
        // Ended at the first format: nothing copied, no history, the folder kept.
        QVERIFY(outcome.history.empty());
        QCOMPARE(temporaryFolders().size(), 1);
        QTRY_COMPARE(services.crash->reports.size(), 1);
        QVERIFY(services.crash->reports[0].error);
    }

    // The PNG's own PNG output would replace a.png, so that image completes with only WEBP and
    // AVIF, while the JPEG's only output would replace b.jpg and the image fails; both inputs keep
    // their bytes and only the PNG's two outputs reach history.
    void aCopyNeverReplacesAnInput() {
        testing::RecordingServices services;
        FileTree tree;
        // The output folder is the inputs' own folder: the PNG output would land on its input.
        const QString png = testing::writeTestImage(tree.path("in/a.png"));
        const QString jpeg = testing::writeTestImage(tree.path("in/b.jpg"), "JPEG");
        const QByteArray pngBytes = contentOf(png);
        const QByteArray jpegBytes = contentOf(jpeg);
        const Outcome outcome =
            compress({ImageItem::fromFile(png), ImageItem::fromFile(jpeg)}, tree.path("in"), {"auto"});

        QCOMPARE(outcome.results[0].status(), CompressionStatus::completed);
        QCOMPARE(formatsOf(outcome.results[0]), (QStringList{"WEBP", "AVIF"}));
        QCOMPARE(outcome.results[1].status(), CompressionStatus::failed);
        QVERIFY2(outcome.results[1].errorMessage()->startsWith("Failed to save file: "),
                 qPrintable(*outcome.results[1].errorMessage()));
        QCOMPARE(contentOf(png), pngBytes);
        QCOMPARE(contentOf(jpeg), jpegBytes);
        QCOMPARE(outcome.history.size(), 2u);
    }

    // What already stands at the output's path decides: an input under another name (a
    // hard or a symbolic link) is never replaced; anything else is replaced whole, never
    // rewritten in place.
    void aCopyChecksTheTargetByInode_data() {
        QTest::addColumn<QString>("atTarget");
        QTest::addColumn<bool>("completes");
        QTest::newRow("a hard link of the input") << "hard link to input" << false;
        QTest::newRow("a symbolic link to the input") << "symbolic link to input" << false;
        QTest::newRow("an earlier output, also linked elsewhere") << "hard link to other" << true;
        QTest::newRow("a symbolic link elsewhere") << "symbolic link to other" << true;
    }
    // out/a.jpg is first made a link, a hard one through ::link since QFile::link only makes
    // symbolic ones; other is a 5000-byte file, distinct from the 96x64 input.
    void aCopyChecksTheTargetByInode() {
        QFETCH(QString, atTarget);
        QFETCH(bool, completes);
        testing::RecordingServices services;
        FileTree tree;
        const QString input = testing::writeTestImage(tree.path("in/a.jpg"), "JPEG", 96, 64);
        const QString other = tree.file("other/a.jpg", 5000);
        const QString target = tree.folder("out") + "/a.jpg";
        // Rows ending in "input" link to the input, the rest to other.
        const QString linked = atTarget.endsWith("input") ? input : other;
        if (atTarget.startsWith("hard")) {
            QCOMPARE(::link(QFile::encodeName(linked).constData(), QFile::encodeName(target).constData()), 0);
        } else {
            QVERIFY(QFile::link(linked, target));
        }
        const QByteArray inputBytes = contentOf(input);
        const QByteArray otherBytes = contentOf(other);

        const Outcome outcome = compress({ImageItem::fromFile(input)}, tree.path("out"), {"auto"});

        QCOMPARE(outcome.results[0].status(), completes ? CompressionStatus::completed : CompressionStatus::failed);
        QCOMPARE(contentOf(input), inputBytes);
        // other keeps its bytes even when a hard link to it stood at the target, which shows that
        // the target is replaced by a new file rather than written through the shared inode.
        QCOMPARE(contentOf(other), otherBytes);
        if (completes) {
            // A file of its own now, the link itself replaced.
            QVERIFY(!QFileInfo(target).isSymLink());
            // The only output is the JPG, so its size is the item's compressed size.
            QCOMPARE(QFileInfo(target).size(), *outcome.results[0].compressedSizeInBytes());
        } else {
            QVERIFY2(outcome.results[0].errorMessage()->startsWith("Failed to save file: "),
                     qPrintable(*outcome.results[0].errorMessage()));
            // On failure the link is left as it was: a symbolic one stays symbolic.
            QCOMPARE(QFileInfo(target).isSymLink(), atTarget.startsWith("symbolic"));
        }
        // Hidden and system entries are listed too, so no temporary file or dangling link is left
        // beside a.jpg.
        QCOMPARE(QDir(tree.path("out")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.jpg"});
    }

    // The mapped image lands under out/drop/x and the unmapped one directly in out; the history
    // order is not fixed, so either entry may hold the mapped path.
    void relativeSubFoldersReceiveTheirInputs() {
        FileTree tree;
        const ImageItem mapped = ImageItem::fromFile(testing::writeTestImage(tree.path("drop/x/photo.jpg"), "JPEG"));
        const ImageItem loose = ImageItem::fromFile(testing::writeTestImage(tree.path("loose.jpg"), "JPEG"));
        const Outcome outcome = compress({mapped, loose}, tree.folder("out"), {"auto"},
                                         QHash<QString, QString>{{mapped.path(), "drop/x"}});
        QVERIFY(QFileInfo::exists(tree.path("out/drop/x/photo.jpg")));
        QVERIFY(QFileInfo::exists(tree.path("out/loose.jpg")));
        QCOMPARE(outcome.history[0].outputPath.endsWith("out/drop/x/photo.jpg") ||
                     outcome.history[1].outputPath.endsWith("out/drop/x/photo.jpg"),
                 true);
    }

    // Progress goes 1 to 12 with a total of 12 each time. Groups are indices 0-4, 5-9 and 10-11:
    // image 7, for example, must start after images 0 to 4 have ended, and images 5 to 9 must all
    // start before 7 ends.
    void twelveImagesRunInGroupsOfFive() {
        FileTree tree;
        QList<ImageItem> images;
        for (int n = 0; n < 12; ++n) {
            images.append(
                ImageItem::fromFile(testing::writeTestImage(tree.path(QString("in/p%1.jpg").arg(n)), "JPEG", 16, 16)));
        }
        const Outcome outcome = compress(images, tree.folder("out"), {"auto"});

        std::vector<std::pair<int, int>> expectedProgress;
        for (int n = 1; n <= 12; ++n) {
            expectedProgress.emplace_back(n, 12);
        }
        QCOMPARE(outcome.progress, expectedProgress);
        // Within the order of updates, an image of a group starts only after every image
        // of the group before has ended, and all of a group start before any of it ends.
        QList<int> startedAt(12, -1);
        QList<int> endedAt(12, -1);
        for (int position = 0; position < static_cast<int>(outcome.updates.size()); ++position) {
            const Update& update = outcome.updates[position];
            (update.item.status() == CompressionStatus::compressing ? startedAt : endedAt)[update.index] = position;
        }
        for (int n = 0; n < 12; ++n) {
            QVERIFY(startedAt[n] >= 0 && endedAt[n] > startedAt[n]);
            const int group = n / 5;
            for (int other = 0; other < 12; ++other) {
                if (other / 5 == group) {
                    QVERIFY(startedAt[other] < endedAt[n]);
                } else if (other / 5 < group) {
                    QVERIFY(endedAt[other] < startedAt[n]);
                }
            }
            QCOMPARE(outcome.results[n].path(), images[n].path());
            QCOMPARE(outcome.results[n].status(), CompressionStatus::completed);
        }
    }

    // With HOME set, the default is Pictures/Sablefin/Output below it and the folder is made;
    // without HOME, the same relative path is returned and made below the current folder.
    void theDefaultFolderLiesBelowHome() {
        FileTree tree;
        CompressionService service;
        QString withHome;
        QString withoutHome;
        {
            EnvironmentScope environment("HOME", tree.root());
            withHome = await(service.getDefaultOutputPath());
            // HOME is removed for the second call while the first scope still lives.
            environment.unset("HOME");
            testing::CurrentFolderScope working(tree.folder("work"));
            withoutHome = await(service.getDefaultOutputPath());
        }

        QCOMPARE(withHome, tree.path("Pictures/Sablefin/Output"));
        QVERIFY(QFileInfo(withHome).isDir());
        QCOMPARE(withoutHome, QStringLiteral("Pictures/Sablefin/Output"));
        QVERIFY(QFileInfo(tree.path("work/Pictures/Sablefin/Output")).isDir());
    }

    // Rows: a stored folder that exists, and one that was never made.
    void theStoredOutputFolderIsTestedAsRead_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("usable folder stays") << true;
        QTest::newRow("removed folder is replaced") << false;
    }
    void theStoredOutputFolderIsTestedAsRead() {
        QFETCH(bool, exists);
        FileTree tree;
        const QString stored = exists ? tree.folder("chosen") : tree.path("gone");
        testing::TemporaryPreferenceStore store;
        // The settings are stored as a JSON string under app_settings, holding outputFolder.
        store.plant(Json{{"app_settings", Json{{"outputFolder", stored.toStdString()}}.dump()}});
        ProviderContainer container;
        store.install(container);
        EnvironmentScope environment("HOME", tree.root());
        CompressionService service;
        // Called at once: the check waits for the stored record instead of the defaults.
        const bool usable = await(service.ensureOutputDirectoryAccess(container));

        QVERIFY(usable);
        // The probe file written to test access is removed again.
        QVERIFY(!QFileInfo::exists(stored + "/.test_write_access"));
        // A usable stored folder is kept and lastOutputPath stays empty; a missing one is replaced
        // by the default below HOME, which is then written both to the settings and to
        // lastOutputPath.
        const QString expected = exists ? stored : tree.path("Pictures/Sablefin/Output");
        QCOMPARE(container.read(settingsProvider).outputFolder(), expected);
        QCOMPARE(container.read(lastOutputPathProvider),
                 exists ? std::optional<QString>() : std::optional<QString>(expected));
        QVERIFY(QFileInfo(expected).isDir());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CompressionServiceTest)
#include "CompressionServiceTest.moc"
