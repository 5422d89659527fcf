/*
 * Drives the compression main screen through a CompressFixture that builds it over a provider
 * container, and checks what each view (empty, ready, compressing, done) shows and enables. It
 * also covers what the history tiles and progress texts read, how chip taps and the auto-convert
 * switch change the stored settings, when the JPEG warning and its dialog appear, and how a failed
 * run or the file picker change the queue. Each slot builds its own fixture and adds images
 * written into the fixture's file tree. It reads results back both through the container's
 * providers and through child widgets found by object name, so the tests depend on those names
 * staying fixed.
 */
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#ifndef Q_MOC_RUN
#include "core/async/UncaughtErrors.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/EmptyState.hpp"
#include "features/compression/screens/FormatChip.hpp"
#include "features/compression/screens/FormatSelectionBar.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "core/util/Numbers.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "screens/support/CompressFixture.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/widgets/DropZone.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "support/Await.hpp"
#include "support/TestImages.hpp"
#include "support/TestScopes.hpp"
#endif

using namespace app;
using app::testing::click;
using app::testing::CompressFixture;
using mainScreen::View;
using Json = nlohmann::ordered_json;

// Makes View known to Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(app::mainScreen::View)

namespace {

// Searches every level below root for a child of type T with that object name. On a miss it logs a
// warning naming the widget and returns null, so the log shows which name was not found.
template <typename T>
T* find(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qWarning("no widget named %s", name);
    }
    return found;
}

// True only when the widget exists and would be visible if root were shown. isVisibleTo checks the
// parents up to root, so a hidden ancestor makes it false. A missing widget also counts as not
// shown.
bool shown(QWidget* root, const char* name) {
    QWidget* widget = root->findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(root);
}

// Returns an empty string when no QLabel has that name, so a comparison then fails on the text
// rather than on a null pointer.
QString text(QWidget* root, const char* name) {
    auto* label = find<QLabel>(root, name);
    return label ? label->text() : QString();
}

// What the screen showed at one render of a run.
struct Snapshot {
    View view;
    bool progressShown;
    bool formatBarShown;
    bool addMoreEnabled;
    bool compressEnabled;
    bool clearAllEnabled;
    // Whether the first queue row has a non-empty remove button rect. It is false also when the
    // queue is empty.
    bool removeShown;
};

Snapshot snapshot(MainScreen* screen) {
    // The remove rect is asked for only when the model has a row. With no rows an empty QRect is
    // used, so removeShown reads false.
    const QRect remove = screen->queueList()->model().rowCount() > 0 ? screen->queueList()->removeButtonRect(0) : QRect();
    return {screen->view(),
            shown(screen, "progressIndicator"),
            shown(screen, "formatBar"),
            find<QPushButton>(screen, "addMoreButton")->isEnabled(),
            find<QPushButton>(screen, "compressButton")->isEnabled(),
            find<QPushButton>(screen, "clearAllButton")->isEnabled(),
            !remove.isEmpty()};
}

// Writes a 24x16 PNG at the path under the fixture's tree and returns the path writeTestImage
// gives back.
QString png(const testing::FileTree& tree, const QString& relative) {
    return testing::writeTestImage(tree.path(relative), "PNG", 24, 16);
}

// Same as png, but writes a 24x16 JPEG.
QString jpeg(const testing::FileTree& tree, const QString& relative) {
    return testing::writeTestImage(tree.path(relative), "JPEG", 24, 16);
}

// Builds one history record as JSON. The tile test passes 2048 and 1024 bytes, so each of its
// entries saves 1024 bytes.
Json historyEntry(int savedPercent, qint64 original = 1000, qint64 compressed = 500) {
    return Json{{"fileName", "a.png"},      {"filePath", "/out/a.png"},         {"originalSize", original},
                {"compressedSize", compressed}, {"savedPercent", savedPercent}, {"timestamp", "2026-01-02T10:00:00.000"},
                {"preset", "balanced"},     {"quality", 70}};
}

}  // namespace

// Qt Test case. Each private slot runs as one test, and a slot ending in _data supplies rows for
// the slot of the same name without that suffix.
class MainScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The fixture starts with no files, so the screen opens in the empty view. The width check
    // keeps the main column within kMaxColumnWidth.
    void emptyScreenShowsTheDropZoneAlone() {
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        QCOMPARE(screen->view(), View::empty);
        QVERIFY(shown(screen, "dropZone"));
        QVERIFY(!shown(screen, "historyTiles"));
        for (const char* hidden : {"summaryBar", "queueList", "formatBar", "progressIndicator", "actionBar"}) {
            QVERIFY2(!shown(screen, hidden), hidden);
        }
        QVERIFY(screen->findChild<QWidget*>("mainColumn")->width() <= MainScreen::kMaxColumnWidth);
    }

    // The average tile truncates toward zero. For 33 and 34, 67 / 2 = 33.5 shows as 33%. For -5
    // and 2, -3 / 2 = -1.5 shows as -1% rather than -2%.
    void emptyStateTilesFromTheHistory_data() {
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QString>("average");
        QTest::newRow("33 and 34 truncate to 33") << QList<int>{33, 34} << "33%";
        QTest::newRow("-5 and 2 truncate toward zero") << QList<int>{-5, 2} << "-1%";
    }
    void emptyStateTilesFromTheHistory() {
        QFETCH(QList<int>, percents);
        QFETCH(QString, average);
        Json history = Json::array();
        for (int percent : percents) {
            history.push_back(historyEntry(percent, 2048, 1024));
        }
        // Each entry saves 2048 - 1024 = 1024 bytes, so n entries show a count of n and n.0 KB
        // saved.
        CompressFixture fixture({.history = history});
        MainScreen* screen = fixture.showScreen();
        QVERIFY(shown(screen, "historyTiles"));
        QCOMPARE(text(screen, "statCompressed"), QString::number(percents.size()));
        QCOMPARE(text(screen, "statSaved"), QStringLiteral("%1.0 KB").arg(percents.size()));
        QCOMPARE(text(screen, "statAverage"), average);
    }

    // Empty → Ready → Compressing → Done → Empty, with what each state shows, on a real
    // run of the engine.
    void aRunGoesThroughTheFourStates() {
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        const QString a = png(fixture.tree, "in/a.png");
        const QString b = jpeg(fixture.tree, "in/b.jpg");
        // Drops both files on the empty state's drop zone; the list then holds two entries and the
        // view turns ready.
        testing::dragFiles(screen->emptyState()->dropZone(), {a, b});
        QTRY_COMPARE(screen->view(), View::ready);
        QCOMPARE(text(screen, "queueCount"), QStringLiteral("2 images"));
        QVERIFY(shown(screen, "summaryBar") && shown(screen, "formatBar") && shown(screen, "actionBar"));
        QVERIFY(!shown(screen, "progressIndicator") && !shown(screen, "dropZone"));
        QVERIFY(!shown(screen, "openOutputFolderButton"));
        QVERIFY(find<QPushButton>(screen, "compressButton")->isEnabled());

        // Records the screen at every render during the run, because the compressing view may pass
        // too quickly for a polling check to catch it.
        QList<Snapshot> seen;
        connect(screen, &MainScreen::rendered, this, [&] { seen.append(snapshot(screen)); });
        click(find<QPushButton>(screen, "compressButton"));
        // Waits up to 60 seconds for the real engine to finish both files.
        QTRY_VERIFY_WITH_TIMEOUT(screen->view() == View::done, 60000);

        // Takes the first render captured in the compressing view. During a run the progress
        // indicator shows, and the format bar, the remove buttons and the add, compress and clear
        // buttons are all off.
        const auto running = std::find_if(seen.begin(), seen.end(), [](const Snapshot& s) {
            return s.view == View::compressing;
        });
        QVERIFY2(running != seen.end(), "no render showed the run");
        QVERIFY(running->progressShown);
        QVERIFY(!running->formatBarShown);
        QVERIFY(!running->addMoreEnabled && !running->compressEnabled && !running->clearAllEnabled);
        QVERIFY(!running->removeShown);

        // Done: results, no format bar, nothing left to compress.
        QVERIFY(!shown(screen, "formatBar") && !shown(screen, "progressIndicator"));
        QVERIFY(!find<QPushButton>(screen, "compressButton")->isEnabled());
        QVERIFY(find<QPushButton>(screen, "addMoreButton")->isEnabled());
        QVERIFY(shown(screen, "openOutputFolderButton"));
        // Every queued item must end completed.
        for (const ImageItem& item : fixture.container->read(imageListProvider)) {
            QCOMPARE(item.status(), CompressionStatus::completed);
        }
        // The summary values are compared with the same providers the screen reads, formatted with
        // formatBytes and with a % suffix.
        QCOMPARE(text(screen, "summaryOriginalValue"),
                 formatBytes(fixture.container->read(totalOriginalSizeProvider)));
        QCOMPARE(text(screen, "summarySavedValue"),
                 QStringLiteral("%1%").arg(fixture.container->read(totalSavedPercentProvider)));

        // Clearing resets hasCompletedCompression and returns the screen to the empty view.
        click(find<QPushButton>(screen, "clearAllButton"));
        QTRY_COMPARE(screen->view(), View::empty);
        QCOMPARE(fixture.container->read(hasCompletedCompressionProvider), false);
        QVERIFY(shown(screen, "dropZone"));
        // The run's outputs are in the history now, so the tiles show.
        QVERIFY(shown(screen, "historyTiles"));
    }

    // The run belongs to the state holders: leaving the screen does not stop it, and a new
    // screen shows it running and then done.
    void aRunLeftAndRejoinedFromAnotherEntry() {
        // Eight files give the run enough work that it is likely still going when the screen is
        // removed.
        CompressFixture fixture;
        fixture.showScreen();
        QStringList files;
        for (int i = 0; i < 8; ++i) {
            files << png(fixture.tree, QStringLiteral("in/%1.png").arg(i));
        }
        fixture.add(files);
        click(find<QPushButton>(fixture.screen(), "compressButton"));
        QTRY_VERIFY(fixture.container->read(isCompressingProvider));
        // Removing the screen must not cancel the run, which lives in the container's state
        // holders.
        fixture.removeScreen();

        MainScreen* again = fixture.showScreen();
        // The run may already be over when the new screen shows, so the compressing view is
        // checked only while the flag is still set.
        if (fixture.container->read(isCompressingProvider)) {
            QCOMPARE(again->view(), View::compressing);
            QVERIFY(shown(again, "progressIndicator"));
            QCOMPARE(text(again, "progressText").left(15), QStringLiteral("Compressing... "));
        }
        QTRY_VERIFY_WITH_TIMEOUT(again->view() == View::done, 60000);
        // The new screen lists all eight items, rebuilt from the providers rather than from the
        // removed screen.
        QCOMPARE(again->queueList()->model().rowCount(), 8);
    }

    // The percent is progress times 100, truncated, so 0.999 shows 99% and not 100%. A single
    // folder entry shows Processing... with no percent.
    void progressTexts_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("two entries at 0") << 2 << false << 0.0 << "Compressing... 0%";
        QTest::newRow("two entries at 0.999") << 2 << false << 0.999 << "Compressing... 99%";
        QTest::newRow("one folder of many files") << 1 << true << 0.5 << "Processing...";
    }
    void progressTexts() {
        QFETCH(int, entries);
        QFETCH(bool, folder);
        QFETCH(double, progress);
        QFETCH(QString, text);
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        if (folder) {
            for (int i = 0; i < 20; ++i) {
                png(fixture.tree, QStringLiteral("shots/%1.png").arg(i));
            }
            // The 20 images inside the folder make one entry, which matches entries = 1 in the
            // folder row.
            fixture.add({fixture.tree.path("shots")});
        } else {
            for (int i = 0; i < entries; ++i) {
                fixture.add({png(fixture.tree, QStringLiteral("%1.png").arg(i))});
            }
        }
        QCOMPARE(fixture.container->read(imageListProvider).size(), entries);
        // The run's flags, as a run sets them.
        fixture.container->get(isCompressingProvider).setState(true);
        fixture.container->get(compressionProgressProvider).setState(progress);
        fixture.settle();
        QVERIFY(shown(screen, "progressIndicator"));
        QCOMPARE(::text(screen, "progressText"), text);
        // The bar works in thousandths: 0.999 maps to 999 and 0.5 to 500.
        QCOMPARE(find<QProgressBar>(screen, "progressBar")->value(), static_cast<int>(progress * 1000));
        // Resets the flag so the fixture ends with no run marked as going.
        fixture.container->get(isCompressingProvider).setState(false);
    }

    // The chip sequences, stored in the order chosen.
    void chipTapsStoreTheFormatsInOrder() {
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        fixture.add({png(fixture.tree, "a.png")});
        FormatSelectionBar* bar = screen->formatBar();
        // Clicks one chip, lets state settle, then returns the target formats held by the settings
        // provider.
        const auto tap = [&](const char* value) {
            click(bar->chip(QString::fromLatin1(value)));
            fixture.settle();
            return fixture.container->read(settingsProvider).targetFormats();
        };
        // Traced rules: png picks png alone, and webp adds to it. auto replaces all with auto, and
        // tapping auto again keeps auto. webp replaces auto. Tapping the only chosen chip (webp)
        // falls back to auto. avif and then jpeg keep both, in tap order.
        QCOMPARE(tap("png"), (QStringList{"png"}));
        QVERIFY(bar->chip("png")->isSelected() && !bar->chip("auto")->isSelected());
        QCOMPARE(tap("webp"), (QStringList{"png", "webp"}));
        QCOMPARE(tap("auto"), (QStringList{"auto"}));
        QCOMPARE(tap("auto"), (QStringList{"auto"}));
        QCOMPARE(tap("webp"), (QStringList{"webp"}));
        QCOMPARE(tap("webp"), (QStringList{"auto"}));
        QCOMPARE(tap("avif"), (QStringList{"avif"}));
        QCOMPARE(tap("jpeg"), (QStringList{"avif", "jpeg"}));
        // Stored, not only held.
        QTRY_COMPARE(QString::fromStdString(Json::parse(fixture.scope.store.stored()["app_settings"].get<std::string>())
                                                ["targetFormats"]
                                                    .dump()),
                     QStringLiteral("[\"avif\",\"jpeg\"]"));
        // The look follows in 150 ms (scaled): selected chips end filled.
        QTRY_COMPARE(bar->chip("jpeg")->selection(), 1.0);
        // Chip selection animates toward 1.0 for chosen chips and 0.0 for the rest, so QTRY waits
        // for the end values.
        QTRY_COMPARE(bar->chip("auto")->selection(), 0.0);
    }

    void theSwitchHidesChipsAndWarningButNotTheFormats() {
        // Starts with png chosen, so a JPEG input triggers the warning.
        CompressFixture fixture({.settings = Json{{"targetFormats", {"png"}}}});
        MainScreen* screen = fixture.showScreen();
        fixture.add({jpeg(fixture.tree, "photo.JPG")});
        QVERIFY(shown(screen, "formatChips") && shown(screen, "selectFormatsLabel") && shown(screen, "jpegWarning"));
        // Turning the switch off stores autoStartCompression as false and hides the chips, the
        // label and the warning. The stored formats stay png, and turning the switch on again
        // shows them again.
        click(find<ToggleSwitch>(screen, "autoConvertSwitch"));
        fixture.settle();
        QCOMPARE(fixture.container->read(settingsProvider).autoStartCompression(), false);
        QCOMPARE(fixture.container->read(settingsProvider).targetFormats(), (QStringList{"png"}));
        QVERIFY(!shown(screen, "formatChips") && !shown(screen, "selectFormatsLabel") && !shown(screen, "jpegWarning"));
        QVERIFY(shown(screen, "autoConvertSwitch"));
        click(find<ToggleSwitch>(screen, "autoConvertSwitch"));
        fixture.settle();
        QVERIFY(shown(screen, "formatChips") && shown(screen, "jpegWarning"));
    }

    // A single file with an uppercase .JPG extension is warned about. A folder of JPEGs is not,
    // even with png chosen.
    void jpegWarningCases_data() {
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<bool>("warned");
        QTest::newRow("photo.JPG") << false << true;
        QTest::newRow("a folder of JPEGs") << true << false;
    }
    void jpegWarningCases() {
        QFETCH(bool, asFolder);
        QFETCH(bool, warned);
        CompressFixture fixture({.settings = Json{{"targetFormats", {"png"}}}});
        MainScreen* screen = fixture.showScreen();
        if (asFolder) {
            jpeg(fixture.tree, "shots/a.jpg");
            jpeg(fixture.tree, "shots/b.JPEG");
            fixture.add({fixture.tree.path("shots")});
        } else {
            fixture.add({jpeg(fixture.tree, "photo.JPG")});
        }
        QCOMPARE(shown(screen, "jpegWarning"), warned);
        if (!warned) {
            return;
        }
        QCOMPARE(text(screen, "jpegWarningText"),
                 QStringLiteral("Converting JPEG photos to PNG will significantly increase file size instead of "
                                "compressing them."));
        auto* info = find<QWidget>(screen, "jpegWarningInfoButton");
        QCOMPARE(info->toolTip(), QStringLiteral("Learn more"));
        click(info);
        QDialog* dialog = nullptr;
        // The dialog is searched for under the fixture's window. The assignment inside the check
        // keeps the pointer for the reads that follow.
        QTRY_VERIFY((dialog = fixture.window.findChild<QDialog*>("infoDialog")) && dialog->isVisible());
        QCOMPARE(text(dialog, "dialogTitle"), QStringLiteral("Why does the file size increase?"));
        QCOMPARE(text(dialog, "dialogBoldLine"),
                 QStringLiteral("Converting a JPEG photo to a PNG actually makes the file much larger, rather than "
                                "smaller."));
        // The body is split at blank lines into exactly three paragraphs. Only the start of the
        // first and the end of the last are pinned.
        const QStringList paragraphs = text(dialog, "dialogText").split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 3);
        QVERIFY(paragraphs[0].startsWith(QStringLiteral("\u2022 JPEG is a \"lossy\" format.")));
        QVERIFY(paragraphs[2].endsWith(QStringLiteral("5 to 10 times larger than the original.")));
        auto* gotIt = find<QPushButton>(dialog, "dialogButton");
        QCOMPARE(gotIt->text(), QStringLiteral("Got it"));
        click(gotIt);
        // Got it removes the dialog from the window's children, not just hides it.
        QTRY_VERIFY(!fixture.window.findChild<QDialog*>("infoDialog"));
    }

    // After a run of plain files nothing is left to compress and the button turns off. With a
    // folder in the list it stays on.
    void compressStaysEnabledAfterARunOnlyWithAFolder_data() {
        QTest::addColumn<bool>("withFolder");
        QTest::newRow("files only") << false;
        QTest::newRow("with a folder") << true;
    }
    void compressStaysEnabledAfterARunOnlyWithAFolder() {
        QFETCH(bool, withFolder);
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        QStringList paths{png(fixture.tree, "a.png")};
        if (withFolder) {
            png(fixture.tree, "shots/b.png");
            paths << fixture.tree.path("shots");
        }
        fixture.add(paths);
        auto* compress = find<QPushButton>(screen, "compressButton");
        click(compress);
        QTRY_VERIFY_WITH_TIMEOUT(screen->view() == View::done, 60000);
        QCOMPARE(compress->isEnabled(), withFolder);
        if (!withFolder) {
            return;
        }
        // Pressing again compresses nothing and only brings the format bar back.
        const QList<ImageItem> before = fixture.container->read(imageListProvider);
        // Counts changes of the compressing flag. Zero after the second press shows no new run
        // started.
        QSignalSpy runs(&fixture.container->get(isCompressingProvider), &StateHolderBase::changed);
        click(compress);
        QTRY_COMPARE(screen->view(), View::ready);
        QVERIFY(shown(screen, "formatBar"));
        QCOMPARE(runs.count(), 0);
        QCOMPARE(fixture.container->read(imageListProvider), before);
    }

    // A run that ends in an exception is told in a red snack bar and still reaches the
    // handler of uncaught errors; the screen goes back to Ready.
    void aFailedRunShowsARedSnackBar() {
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        fixture.add({png(fixture.tree, "a.png")});
        // No output folder is set, and the default one cannot be made below a file.
        const QString blocker = fixture.tree.file("home-is-a-file", 4);
        fixture.environment.set("HOME", blocker);
        QStringList uncaught;
        {
            // The scope collects the messages of uncaught errors while it lives. The run's one
            // message must match the snack bar text.
            testing::UncaughtErrorScope errors;
            click(find<QPushButton>(screen, "compressButton"));
            QTRY_COMPARE(errors.errors.size(), 1);
            uncaught = errors.errors;
        }
        SnackBarPresenter& snackBar = fixture.container->get(snackBarProvider);
        QVERIFY(snackBar.isShowing());
        QCOMPARE(snackBar.currentKind(), std::optional<SnackBarKind>(SnackBarKind::error));
        QCOMPARE(snackBar.currentText(), uncaught.first());
        QVERIFY(!snackBar.currentText().isEmpty());
        QTRY_COMPARE(screen->view(), View::ready);
        QVERIFY(shown(screen, "formatBar"));
        // The failed run leaves its item pending, so it can be compressed again.
        QCOMPARE(fixture.container->read(imageListProvider).first().status(), CompressionStatus::pending);
    }

    void addMoreAndTheDropZoneClickOpenThePicker() {
        CompressFixture fixture;
        MainScreen* screen = fixture.showScreen();
        const QString a = png(fixture.tree, "a.png");
        const QString b = jpeg(fixture.tree, "b.jpg");
        auto& picker = *fixture.scope.filePicker;
        // Cancelled: nothing happens.
        testing::click(screen->emptyState()->dropZone()->findChild<QLabel*>("dropZoneTitle"));
        QTRY_COMPARE(picker.imageCalls, 1);
        fixture.settle();
        QCOMPARE(screen->view(), View::empty);
        // Chosen: present paths go in, in the picker's order; a vanished one is left out.
        picker.imageAnswers.enqueue({b, fixture.tree.path("gone.png"), a});
        testing::click(screen->emptyState()->dropZone());
        QTRY_COMPARE(fixture.container->read(imageListProvider).size(), 2);
        QCOMPARE(fixture.container->read(imageListProvider)[0].path(), b);
        QTRY_COMPARE(screen->view(), View::ready);
        const QString c = png(fixture.tree, "c.png");
        picker.imageAnswers.enqueue({c});
        click(find<QPushButton>(screen, "addMoreButton"));
        QTRY_COMPARE(fixture.container->read(imageListProvider).size(), 3);
        // Three picker calls in all: the cancelled title click, the drop zone click and Add more.
        QCOMPARE(picker.imageCalls, 3);
    }
};

// Supplies main for this test class through the shared test support macro.
SABLEFIN_TEST_MAIN(MainScreenTest)
#include "MainScreenTest.moc"
