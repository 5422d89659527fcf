/*
 * Pins down the pure logic behind the compression screen and its queue list. It covers which view
 * shows, how format chips toggle, and when the JPEG-to-PNG warning and the compress button apply.
 * It also covers how progress, sizes, percents, subtitles, badges and row results are worded. Each
 * case builds ImageItem values with the small helpers below, mostly as a data table read back by
 * the slot of the same name. The test then compares the functions' return values; no screen or
 * compression run is involved.
 */
#include "features/compression/screens/MainScreenLogic.hpp"
#include "features/compression/screens/QueueListLogic.hpp"

#include "support/Printers.hpp"

#include <QTest>

// Qt cannot compare items for its data tables (the item holds a list of itself), so the
// tables carry them in holders that it does not try to compare.
struct Entry {
    app::ImageItem item;
};
struct Queue {
    QList<app::ImageItem> items;
};
// Registration lets each of these types be a data-table column and be read back with QFETCH.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Queue)
Q_DECLARE_METATYPE(app::CompressionHistoryItem)
Q_DECLARE_METATYPE(app::mainScreen::View)
Q_DECLARE_METATYPE(app::queueList::RowResults::Kind)

using namespace app;
using Status = CompressionStatus;
using mainScreen::View;

namespace {

// A queue entry under the fixed /q/ root with the given status; pending and 100 bytes unless
// stated.
ImageItem file(const QString& name, qint64 size = 100, Status status = Status::pending) {
    return ImageItem("/q/" + name, name, size, status);
}

// A completed entry with its compressed size and saved percent; per-format results, when given,
// switch the row to format chips instead of a saved chip.
ImageItem completedFile(const QString& name, qint64 size, qint64 compressed, int saved,
                        QList<FormatResult> results = {}) {
    return ImageItem("/q/" + name, name, size, Status::completed, compressed, saved, std::nullopt, false, {},
                     std::move(results));
}

// Builds a folder entry from its children through ImageItem::fromFolder; the folder's count, sizes
// and state checked below come from these children.
ImageItem folder(const QString& name, const QList<ImageItem>& children) {
    return ImageItem::fromFolder("/q/" + name, children);
}

// History record with a fixed file name; only the two sizes and the percent feed the empty-state
// stats.
CompressionHistoryItem historyEntry(qint64 original, qint64 compressed, int saved) {
    CompressionHistoryItem entry;
    entry.fileName = QStringLiteral("a.png");
    entry.originalSize = original;
    entry.compressedSize = compressed;
    entry.savedPercent = saved;
    return entry;
}

}  // namespace

class CompressScreenLogicTest : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsTheQueueAndTheRunFlags_data() {
        QTest::addColumn<bool>("queueEmpty");
        QTest::addColumn<bool>("compressing");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<View>("view");
        QTest::newRow("nothing queued") << true << false << false << View::empty;
        // An empty queue wins over the completed flag, so clearing the list after a run returns to
        // the empty look.
        QTest::newRow("cleared after a run keeps the empty look") << true << false << true << View::empty;
        QTest::newRow("queued") << false << false << false << View::ready;
        QTest::newRow("running") << false << true << false << View::compressing;
        QTest::newRow("run over") << false << false << true << View::done;
        // Every row removed while the run goes on: the progress must stay visible.
        QTest::newRow("running with the queue emptied") << true << true << false << View::compressing;
    }
    void viewFollowsTheQueueAndTheRunFlags() {
        QFETCH(bool, queueEmpty);
        QFETCH(bool, compressing);
        QFETCH(bool, completed);
        QFETCH(View, view);
        QCOMPARE(mainScreen::viewFor(queueEmpty, compressing, completed), view);
    }

    void chipsAreInDisplayOrderWithTheirLowerCaseValues() {
        QStringList labels;
        for (const auto& chip : mainScreen::formatChips()) {
            // The tap tests below pass these lower-case values to toggleTargetFormat.
            QCOMPARE(chip.value, chip.label.toLower());
            labels << chip.label;
        }
        QCOMPARE(labels, (QStringList{"AUTO", "WEBP", "JPEG", "PNG", "AVIF"}));
    }

    // Each row is a sequence of taps from a starting list; the list after each tap is
    // checked, so order of choice and the "never empty" rule are both pinned down.
    void chipTapsKeepTheOrderOfChoice_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QList<QStringList>>("after");
        // Choosing a real format drops auto, choosing auto clears the others, and tapping auto
        // when it is the only choice leaves it selected.
        QTest::newRow("auto, png, webp, auto, auto")
            << QStringList{"auto"} << QStringList{"png", "webp", "auto", "auto"}
            << QList<QStringList>{{"png"}, {"png", "webp"}, {"auto"}, {"auto"}};
        // Removing the sole format falls back to auto instead of leaving an empty list.
        QTest::newRow("the last format off gives auto") << QStringList{"webp"} << QStringList{"webp"}
                                                         << QList<QStringList>{{"auto"}};
        // Turning one format off keeps the others in place, and a newly chosen format is appended
        // at the end.
        QTest::newRow("off in the middle keeps the others' order")
            << QStringList{"avif", "webp", "png"} << QStringList{"webp", "jpeg"}
            << QList<QStringList>{{"avif", "png"}, {"avif", "png", "jpeg"}};
        QTest::newRow("auto among others is removed by another choice")
            << QStringList{"auto", "webp"} << QStringList{"png"} << QList<QStringList>{{"webp", "png"}};
        // When auto sits among other formats, tapping it removes only auto.
        QTest::newRow("selected auto among others is taken off alone")
            << QStringList{"auto", "webp"} << QStringList{"auto"} << QList<QStringList>{{"webp"}};
        // Only the first webp is removed, so the later copy keeps its place after png.
        QTest::newRow("a duplicate loses its first occurrence only")
            << QStringList{"webp", "png", "webp"} << QStringList{"webp"} << QList<QStringList>{{"png", "webp"}};
    }
    void chipTapsKeepTheOrderOfChoice() {
        QFETCH(QStringList, start);
        QFETCH(QStringList, taps);
        QFETCH(QList<QStringList>, after);
        QStringList formats = start;
        // after must hold one expected list per tap, since it is indexed by the tap's position.
        for (qsizetype i = 0; i < taps.size(); ++i) {
            formats = mainScreen::toggleTargetFormat(formats, taps[i]);
            QCOMPARE(formats, after[i]);
        }
    }

    void jpegWarningNeedsPngAndAJpegFileEntry_data() {
        QTest::addColumn<Queue>("rows");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<bool>("shown");
        const ImageItem jpegFolder = folder("shots", {file("shots/a.jpg"), file("shots/b.jpeg")});
        // The extension check ignores case, and png needs only to be one of the chosen formats.
        QTest::newRow("photo.JPG and png") << Queue{QList<ImageItem>{file("photo.JPG")}} << QStringList{"webp", "png"}
                                           << true;
        QTest::newRow("photo.jpeg among pngs") << Queue{QList<ImageItem>{file("a.png"), file("photo.jpeg")}}
                                               << QStringList{"png"} << true;
        // A folder does not trigger the warning even when its children are JPEGs; only top-level
        // file entries do.
        QTest::newRow("a folder of JPEGs") << Queue{QList<ImageItem>{jpegFolder}} << QStringList{"png"} << false;
        QTest::newRow("no png chosen") << Queue{QList<ImageItem>{file("photo.jpg")}} << QStringList{"auto"} << false;
        // Only the final extension counts, so .jpg earlier in the name does not.
        QTest::newRow("jpg only in the middle of a name") << Queue{QList<ImageItem>{file("photo.jpg.png")}}
                                                          << QStringList{"png"} << false;
    }
    void jpegWarningNeedsPngAndAJpegFileEntry() {
        QFETCH(Queue, rows);
        // The reference points into the fetched holder, which lives until the slot returns.
        const QList<ImageItem>& queue = rows.items;
        QFETCH(QStringList, formats);
        QFETCH(bool, shown);
        QCOMPARE(mainScreen::showsJpegToPngWarning(queue, formats), shown);
    }

    void progressText_data() {
        QTest::addColumn<qsizetype>("entries");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        // The percent is progress × 100 truncated: 0.999 shows 99 and 2/3 shows 66. With a single
        // entry the text has no percent at all, whatever that entry holds.
        QTest::newRow("start") << qsizetype(2) << 0.0 << "Compressing... 0%";
        QTest::newRow("almost done truncates") << qsizetype(2) << 0.999 << "Compressing... 99%";
        QTest::newRow("two thirds") << qsizetype(3) << 2.0 / 3.0 << "Compressing... 66%";
        QTest::newRow("all done") << qsizetype(12) << 1.0 << "Compressing... 100%";
        QTest::newRow("one entry, even a big folder") << qsizetype(1) << 0.4 << "Processing...";
    }
    void progressText() {
        QFETCH(qsizetype, entries);
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(mainScreen::progressText(entries, progress), text);
    }

    void compressButtonNeedsAnEntryLeftToDo_data() {
        QTest::addColumn<Queue>("rows");
        QTest::addColumn<bool>("compressing");
        QTest::addColumn<bool>("enabled");
        const ImageItem done = completedFile("a.png", 100, 50, 50);
        QTest::newRow("pending") << Queue{QList<ImageItem>{file("a.png")}} << false << true;
        // A run in progress disables the button even when work is pending.
        QTest::newRow("pending, run working") << Queue{QList<ImageItem>{file("a.png")}} << true << false;
        QTest::newRow("every file completed") << Queue{QList<ImageItem>{done, completedFile("b.png", 10, 5, 50)}} << false
                                              << false;
        // Failed files count as left to do, so the button allows another attempt.
        QTest::newRow("a failed file is taken again")
            << Queue{QList<ImageItem>{done, file("b.png", 10, Status::failed)}} << false << true;
        // A folder entry keeps the button enabled even when each of its children completed.
        QTest::newRow("a folder whose files all completed")
            << Queue{QList<ImageItem>{done, folder("f", {completedFile("f/c.png", 10, 5, 50)})}} << false << true;
        // With no entries there is nothing to compress.
        QTest::newRow("empty queue") << Queue{QList<ImageItem>{}} << false << false;
    }
    void compressButtonNeedsAnEntryLeftToDo() {
        QFETCH(Queue, rows);
        const QList<ImageItem>& queue = rows.items;
        QFETCH(bool, compressing);
        QFETCH(bool, enabled);
        QCOMPARE(mainScreen::canCompress(queue, compressing), enabled);
    }

    void savedPercentKeepsItsSign() {
        QCOMPARE(mainScreen::savedPercentText(42), QStringLiteral("42%"));
        // A negative saving, where the file grew, keeps its minus sign.
        QCOMPARE(mainScreen::savedPercentText(-3), QStringLiteral("-3%"));
    }

    void emptyStateTilesTruncateTheAverage_data() {
        QTest::addColumn<QList<CompressionHistoryItem>>("history");
        QTest::addColumn<QString>("compressed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("average");
        // Compressed is the count of records, saved is the sum of original minus compressed, and
        // the average percent is truncated. Here 1000 + 1024 = 2024 B shows 2.0 KB, and (33 + 34)
        // / 2 = 33.5 shows 33%.
        QTest::newRow("33 and 34") << QList<CompressionHistoryItem>{historyEntry(3000, 2000, 33),
                                                                     historyEntry(2048, 1024, 34)}
                                   << "2" << "2.0 KB" << "33%";
        // Growth makes the saving negative: −5 + 2 = −3 B, and (−5 + 2) / 2 = −1.5 truncates
        // toward zero to −1%.
        QTest::newRow("-5 and 2 toward zero") << QList<CompressionHistoryItem>{historyEntry(100, 105, -5),
                                                                                historyEntry(100, 98, 2)}
                                              << "2" << "-3 B" << "-1%";
        // 3 MB in and 1 MB out saves 2 MB, shown as 2.0 MB.
        QTest::newRow("one entry") << QList<CompressionHistoryItem>{historyEntry(3 * 1048576, 1048576, 67)} << "1"
                                   << "2.0 MB" << "67%";
    }
    void emptyStateTilesTruncateTheAverage() {
        QFETCH(QList<CompressionHistoryItem>, history);
        QFETCH(QString, compressed);
        QFETCH(QString, saved);
        QFETCH(QString, average);
        const auto stats = mainScreen::emptyStateStats(history);
        QCOMPARE(stats.compressed, compressed);
        QCOMPARE(stats.saved, saved);
        QCOMPARE(stats.averageReduction, average);
    }

    void headerCountsTopLevelEntries() {
        // Singular for one, plural otherwise, with no thousands separator.
        QCOMPARE(queueList::headerText(1), QStringLiteral("1 image"));
        QCOMPARE(queueList::headerText(12), QStringLiteral("12 images"));
        QCOMPARE(queueList::headerText(5000), QStringLiteral("5000 images"));
    }

    void subtitles_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("subtitle");
        const ImageItem webp{"/q/a.png", "a.png", 2048, Status::completed, 1024, 50, std::nullopt, false, {},
                             {FormatResult{"WEBP", 1024, 2048, false, false}}};
        // Pending and failed files show only their size: 1536 bytes is 1.5 KB.
        QTest::newRow("pending file") << Entry{file("a.png", 1536)} << "1.5 KB";
        QTest::newRow("failed file") << Entry{file("a.png", 512, Status::failed)} << "512 B";
        // A completed file without format results shows original → compressed; with results it
        // shows only its input size, as the results appear as chips.
        QTest::newRow("completed file without results") << Entry{completedFile("a.png", 2 * 1048576, 1536, 99)}
                                                        << "2.0 MB \u2192 1.5 KB";
        QTest::newRow("completed file with results shows its input size") << Entry{webp} << "2.0 KB";
        // Folders show the child count and total size. The arrow and compressed total appear only
        // when every child completed, so one pending or failed child hides them. When both
        // children are done, 1024 + 2048 = 3072 bytes shows 3.0 KB.
        QTest::newRow("folder of one image") << Entry{folder("f", {file("f/a.png", 4096)})} << "1 item \u2022 4.0 KB";
        QTest::newRow("folder still in work")
            << Entry{folder("f", {completedFile("f/a.png", 4096, 1024, 75), file("f/b.png", 4096)})}
            << "2 items \u2022 8.0 KB";
        QTest::newRow("folder done")
            << Entry{folder("f", {completedFile("f/a.png", 4096, 1024, 75), completedFile("f/b.png", 4096, 2048, 50)})}
            << "2 items \u2022 8.0 KB \u2192 3.0 KB";
        QTest::newRow("folder with a failed child has no arrow")
            << Entry{folder("f", {completedFile("f/a.png", 4096, 1024, 75), file("f/b.png", 4096, Status::failed)})}
            << "2 items \u2022 8.0 KB";
    }
    void subtitles() {
        QFETCH(Entry, entry);
        const ImageItem& item = entry.item;
        QFETCH(QString, subtitle);
        QCOMPARE(queueList::fileSubtitle(item), subtitle);
    }

    void chipTexts_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("increased");
        QTest::addColumn<QString>("text");
        // The value passed is the saved percent, so the chip shows the size change with the
        // opposite sign: −37 saved with growth reads +37%, and 45 saved reads −45%.
        QTest::newRow("grown") << -37 << true << "+37%";
        QTest::newRow("unchanged") << 0 << false << "0%";
        QTest::newRow("smaller") << 45 << false << "-45%";
        // The engine's flag is what counts: a tiny growth rounds to 0 but says so.
        QTest::newRow("grown, rounds to 0") << 0 << true << "+0%";
    }
    void chipTexts() {
        QFETCH(int, percent);
        QFETCH(bool, increased);
        QFETCH(QString, text);
        QCOMPARE(queueList::chipPercentText(percent, increased), text);
    }

    void chipSizesHaveNoMegabyteStep_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // Kilobytes to one decimal with no megabyte step: 1075 / 1024 ≈ 1.0498 shows 1.0, 1076 /
        // 1024 ≈ 1.0508 shows 1.1, and 5 MB shows 5120.0 KB.
        QTest::newRow("1075 rounds to the nearest tenth") << qint64(1075) << "1.0 KB";
        QTest::newRow("1076") << qint64(1076) << "1.1 KB";
        QTest::newRow("5 MB") << qint64(5242880) << "5120.0 KB";
    }
    void chipSizesHaveNoMegabyteStep() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(queueList::chipSizeText(bytes), text);
    }

    void badgeTooltipAndErrorDetails_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("details");
        const QString none = QStringLiteral("No error details were captured for this file.");
        // The seventh constructor argument is the error message, which both the tooltip and the
        // details return.
        const ImageItem failed{"/q/a.png", "a.png", 10, Status::failed, std::nullopt, std::nullopt,
                               QStringLiteral("Exception: engine exited with status 1")};
        QTest::newRow("failed with a message") << Entry{failed} << "Exception: engine exited with status 1"
                                               << "Exception: engine exited with status 1";
        // Without a message the tooltip falls back to a generic line and the details to the fixed
        // notice.
        QTest::newRow("failed without one") << Entry{file("a.png", 10, Status::failed)} << "Compression failed" << none;
        // A folder with a failed child gets the generic tooltip and the notice, not that child's
        // message.
        QTest::newRow("folder with a failed child")
            << Entry{folder("f", {completedFile("f/a.png", 10, 5, 50), failed})} << "Compression failed" << none;
        // Completed entries have an empty tooltip.
        QTest::newRow("completed") << Entry{completedFile("a.png", 10, 5, 50)} << "" << none;
        // A completed file keeps the message of an earlier failure; its badge says nothing.
        QTest::newRow("completed after a failure")
            << Entry{failed.copyWith({.status = Status::completed, .compressedSizeInBytes = 5, .savedPercent = 50})} << ""
            << "Exception: engine exited with status 1";
    }
    void badgeTooltipAndErrorDetails() {
        QFETCH(Entry, entry);
        const ImageItem& item = entry.item;
        QFETCH(QString, tooltip);
        QFETCH(QString, details);
        QCOMPARE(queueList::badgeTooltip(item), tooltip);
        QCOMPARE(queueList::errorDetails(item), details);
    }

    void rowResults_data() {
        using Kind = queueList::RowResults::Kind;
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("savedText");
        QTest::addColumn<bool>("negative");
        QTest::newRow("pending") << Entry{file("a.png")} << Kind::none << "" << false;
        QTest::newRow("failed") << Entry{file("a.png", 10, Status::failed)} << Kind::none << "" << false;
        // Format results take priority: the row shows format chips and no saved text.
        QTest::newRow("with format results")
            << Entry{completedFile("a.png", 10, 5, 50, {FormatResult{"PNG", 5, 10, false, false}})} << Kind::formatChips
            << "" << false;
        // Without results, a completed file gets one saved chip; savedNegative is set only when
        // the file grew.
        QTest::newRow("saved chip") << Entry{completedFile("a.png", 100, 55, 45)} << Kind::savedChip << "-45%" << false;
        QTest::newRow("saved chip, grown") << Entry{completedFile("a.png", 100, 137, -37)} << Kind::savedChip << "+37%"
                                           << true;
        QTest::newRow("saved chip, unchanged") << Entry{completedFile("a.png", 100, 100, 0)} << Kind::savedChip << "0%"
                                               << false;
        // A folder entry shows no results of its own, even when its children completed.
        QTest::newRow("completed folder") << Entry{folder("f", {completedFile("f/a.png", 10, 5, 50)})} << Kind::none << ""
                                          << false;
    }
    void rowResults() {
        QFETCH(Entry, entry);
        const ImageItem& item = entry.item;
        QFETCH(queueList::RowResults::Kind, kind);
        QFETCH(QString, savedText);
        QFETCH(bool, negative);
        const auto results = queueList::rowResults(item);
        QCOMPARE(results.kind, kind);
        QCOMPARE(results.savedText, savedText);
        QCOMPARE(results.savedNegative, negative);
    }

    void previewAndFolderBar() {
        using queueList::PreviewKind;
        // The preview is chosen by extension regardless of case; non-image files get a placeholder
        // and folders their own kind.
        QCOMPARE(queueList::previewKind(file("a.WEBP")), PreviewKind::thumbnail);
        QCOMPARE(queueList::previewKind(file("notes.txt")), PreviewKind::placeholder);
        const ImageItem working = folder("f", {completedFile("f/a.png", 10, 5, 50), file("f/b.png")});
        QCOMPARE(queueList::previewKind(working), PreviewKind::folder);
        // Between two groups of a run no child is compressing, yet the folder is in work.
        QVERIFY(queueList::showsFolderBar(working));
        // A folder whose children are all pending shows no bar, and neither does a single file,
        // even while it compresses.
        QVERIFY(!queueList::showsFolderBar(folder("f", {file("f/a.png"), file("f/b.png")})));
        QVERIFY(!queueList::showsFolderBar(file("a.png", 10, Status::compressing)));
    }
};

// Runs the slots with only a core application, since only pure functions are called.
QTEST_GUILESS_MAIN(CompressScreenLogicTest)
#include "CompressScreenLogicTest.moc"
