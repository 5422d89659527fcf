/*
 * Drives the history screen end to end. Each test builds a Fixture that plants history entries
 * into the temporary store and waits for the history provider to load them. It then shows a real
 * HistoryScreen and finds its widgets by object name. Rows are read through HistoryListModel roles
 * rather than pixels. Reveal clicks land on the delegate's button rectangle and reach a recording
 * revealer through a forwarding wrapper. The clear test walks the confirm dialog, and the last
 * test adds an entry through the provider while the screen is up.
 */
#include "features/history/providers/HistoryProviders.hpp"
#include "features/history/screens/HistoryItemDelegate.hpp"
#include "features/history/screens/HistoryListModel.hpp"
#include "features/history/screens/HistoryScreen.hpp"
#include "features/history/screens/HistoryStatCard.hpp"
#include "screens/PagesFixtures.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/ConfirmDialog.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "support/TestImages.hpp"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using app::testing::await;
using app::testing::historyEntry;
using Json = nlohmann::ordered_json;

// QTest::addColumn and QFETCH need the entry type registered as a metatype before a QList of it
// can travel in a data column.
Q_DECLARE_METATYPE(app::CompressionHistoryItem)

namespace {

/// A screen over a history planted in a temporary store, with a recording revealer.
struct Fixture {
    testing::ScreenTestScope scope;
    ProviderContainer container;
    // The provider must hand the container a unique_ptr, so the container gets a Forwarding
    // wrapper while this shared instance stays readable by the test for its recorded reveals.
    std::shared_ptr<testing::RecordingFileRevealer> revealer = std::make_shared<testing::RecordingFileRevealer>();
    std::unique_ptr<HistoryScreen> screen;

    // The order matters. The scope is installed and the revealer overridden before anything reads
    // the container. The history is planted and fully loaded before the screen is built, so the
    // screen starts from the loaded entries rather than an empty state.
    explicit Fixture(const QList<CompressionHistoryItem>& stored) {
        scope.install(container);
        // The factory captures this, so a Fixture has to stay where it was built; it is never
        // copied or moved here.
        container.overrideProvider(fileRevealerProvider, [this](ProviderContainer&) -> std::unique_ptr<FileRevealer> {
            auto forwarding = std::make_unique<Forwarding>();
            forwarding->target = revealer;
            return forwarding;
        });
        // An empty list plants nothing and leaves the store without a history key, which is the
        // fresh case the empty-state test checks.
        if (!stored.isEmpty()) {
            Json file = Json::object();
            file["compression_history"] = testing::storedHistory(stored);
            scope.store.plant(file);
        }
        await(container.get(historyProvider).loaded());
        screen = std::make_unique<HistoryScreen>(container);
        // The window is large enough that rows are laid out and visible, which both the preview
        // decoding and the row clicks depend on.
        screen->resize(1200, 800);
        screen->show();
        // Until the window is exposed, visualRect and clicks on the list viewport have no reliable
        // geometry.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    template <typename T = QWidget>
    T* find(const char* name) const {
        T* found = screen->findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no widget %s", name);
        }
        return found;
    }
    QString statValue(const char* card) const { return find<HistoryStatCard>(card)->value(); }
    QListView* list() const { return find<QListView>("historyList"); }
    bool showsEmptyState() const { return find("historyEmptyState")->isVisible(); }
    // Clicks the centre of the reveal button that the delegate places inside the row's rectangle,
    // so the click goes through the delegate's own hit-testing.
    void clickReveal(int row) const {
        const QRect rowRect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, HistoryItemDelegate::revealButtonRect(rowRect).center());
    }

    // Passes each reveal on to the shared recording revealer and returns its result unchanged.
    struct Forwarding final : FileRevealer {
        std::shared_ptr<testing::RecordingFileRevealer> target;
        QCoro::Task<std::optional<QString>> reveal(QString path) override { return target->reveal(path); }
    };
};

}  // namespace

class HistoryScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The theme is applied once for the whole class, before any screen is built.
    void initTestCase() { AppTheme::apply(*qApp); }

    void emptyHistoryShowsOnlyTheEmptyState() {
        Fixture fixture({});
        QVERIFY(fixture.showsEmptyState());
        QVERIFY(!fixture.find("historyStats")->isVisible());
        QVERIFY(!fixture.find("clearHistoryButton")->isVisible());
        QCOMPARE(fixture.find<QLabel>("emptyTitle")->text(), QStringLiteral("No compression history yet"));
        QCOMPARE(fixture.find<QLabel>("emptySubtitle")->text(), QStringLiteral("Compress some images to see them here"));
        QCOMPARE(fixture.find<QLabel>("historyTitle")->text(), QStringLiteral("Compression History"));
    }

    void statisticsAndCountFollowTheEntries_data() {
        QTest::addColumn<QList<CompressionHistoryItem>>("entries");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("average");

        // Saved is 1258291 − 317850 = 940441 bytes, and 940441 / 1024 ≈ 918.4, so the card reads
        // "918.4 KB". With a single entry, its 75 is also the average.
        QTest::newRow("one entry") << QList{historyEntry("/out/a.webp", 1258291, 317850, 75)} << "1 item" << "1"
                                   << "918.4 KB" << "75%";
        // Originals total 2000 and outputs 4048, so the saving is −2048, and the expected text
        // keeps it in bytes. The average of −205 and 0 is −102.5, shown as −103%.
        QTest::newRow("outputs larger in sum")
            << QList{historyEntry("/out/a.png", 1000, 3048, -205), historyEntry("/out/b.png", 1000, 1000, 0)}
            << "2 items" << "2" << "-2048 B" << "-103%";
        // 10 + 15 = 25 bytes are saved, and the mean percent of 12.5 rounds to 13%.
        QTest::newRow("average rounds halves away from zero")
            << QList{historyEntry("/out/a.jpg", 100, 90, 10), historyEntry("/out/b.jpg", 100, 85, 15)} << "2 items"
            << "2" << "25 B" << "13%";
        // A hundred entries, each saving 1048576 bytes, sum to 100 MiB, shown as "100.0 MB" with a
        // plain 50% average.
        QList<CompressionHistoryItem> hundred;
        for (int i = 0; i < 100; ++i) {
            hundred << historyEntry(QStringLiteral("/out/%1.avif").arg(i), 2 * 1048576, 1048576, 50);
        }
        QTest::newRow("a full history") << hundred << "100 items" << "100" << "100.0 MB" << "50%";
    }
    void statisticsAndCountFollowTheEntries() {
        QFETCH(QList<CompressionHistoryItem>, entries);
        QFETCH(QString, count);
        QFETCH(QString, total);
        QFETCH(QString, saved);
        QFETCH(QString, average);
        // The model's row count must also match the number of planted entries.
        Fixture fixture(entries);
        QVERIFY(!fixture.showsEmptyState());
        QVERIFY(fixture.find("historyStats")->isVisible());
        QCOMPARE(fixture.find<QLabel>("historyCount")->text(), count);
        QCOMPARE(fixture.statValue("totalCompressedCard"), total);
        QCOMPARE(fixture.statValue("spaceSavedCard"), saved);
        QCOMPARE(fixture.statValue("avgSavingsCard"), average);
        QCOMPARE(fixture.list()->model()->rowCount(), entries.size());
    }

    void rowsShowTheEntryNewestFirstWithItsTexts() {
        QTemporaryDir dir;
        const QString kept = testing::writeTestImage(dir.filePath(QStringLiteral("kept.jpg")), "JPEG", 64, 48);
        const QString gone = dir.filePath(QStringLiteral("moved.webp"));
        // The first, newer entry is expected in row 0. Going from 10 MiB to 5 MiB gives "-50%",
        // and 5242880 bytes show as "5120.0 KB" on the chip. Preset and quality are not passed
        // here, so they come from historyEntry. The second path is never written, so its row has
        // no file.
        Fixture fixture({historyEntry(kept, 5242880 * 2, 5242880, 50, QDateTime(QDate(2026, 3, 5), QTime(21, 7))),
                         historyEntry(gone, 1000, 1120, -12, QDateTime(QDate(2025, 12, 31), QTime(0, 30)))});
        const QAbstractItemModel* model = fixture.list()->model();
        // Reads one role of one row as text.
        const auto text = [&](int row, int role) { return model->index(row, 0).data(role).toString(); };
        QCOMPARE(text(0, Qt::DisplayRole), QStringLiteral("kept.jpg"));
        QCOMPARE(text(0, HistoryListModel::SizeLineRole), QStringLiteral("10.0 MB → 5.0 MB • balanced • Q70"));
        QCOMPARE(text(0, HistoryListModel::DateLineRole), QStringLiteral("Mar 5, 2026 • 9:07 PM"));
        QCOMPARE(text(0, HistoryListModel::PercentTextRole), QStringLiteral("-50%"));
        QCOMPARE(text(0, HistoryListModel::ChipSizeRole), QStringLiteral("5120.0 KB"));
        QCOMPARE(text(0, HistoryListModel::FormatLabelRole), QStringLiteral("JPG"));
        // The tooltip depends on whether the row's file exists: the written image gets the reveal
        // text, and the never-written path gets "File not found".
        QCOMPARE(text(0, Qt::ToolTipRole), QStringLiteral("Reveal in Finder"));
        // Growth from 1000 to 1120 is stored as −12, shown with a plus sign and flagged by
        // GrewRole.
        QCOMPARE(text(1, HistoryListModel::PercentTextRole), QStringLiteral("+12%"));
        QVERIFY(model->index(1, 0).data(HistoryListModel::GrewRole).toBool());
        QCOMPARE(text(1, Qt::ToolTipRole), QStringLiteral("File not found"));
        // The visible row with a file gets its preview decoded.
        QTRY_COMPARE(model->index(0, 0).data(HistoryListModel::PreviewStateRole).value<HistoryListModel::PreviewState>(),
                     HistoryListModel::PreviewState::image);
    }

    void revealGoesThroughTheRevealerOnlyForAFileThatExists() {
        QTemporaryDir dir;
        const QString kept = testing::writeTestImage(dir.filePath(QStringLiteral("kept.png")));
        Fixture fixture({historyEntry(kept, 2000, 1000, 50), historyEntry(dir.filePath("gone.png"), 2000, 1000, 50),
                         historyEntry(QString(), 2000, 1000, 50)});
        // The two rows without a usable file are clicked first. A recorded list that holds only
        // the kept path then shows those clicks reached nothing. QTRY waits because the reveal
        // runs as a coroutine.
        fixture.clickReveal(1);
        fixture.clickReveal(2);
        fixture.clickReveal(0);
        QTRY_COMPARE(fixture.revealer->revealed, QStringList{kept});
    }

    void aFailedRevealIsOnlyPrinted() {
        QTemporaryDir dir;
        const QString kept = testing::writeTestImage(dir.filePath(QStringLiteral("kept.png")));
        Fixture fixture({historyEntry(kept, 2000, 1000, 50)});
        // With the revealer set to fail, the failure may only appear as an info message, and no
        // snack bar may show.
        fixture.revealer->failure = QStringLiteral("no file manager");
        // ignoreMessage also makes the test expect this exact message, so a missing log line fails
        // it.
        QTest::ignoreMessage(QtInfoMsg, "Error revealing file: no file manager");
        fixture.clickReveal(0);
        // The reveal is still attempted exactly once before the failure is logged.
        QTRY_COMPARE(fixture.revealer->revealed.size(), 1);
        QVERIFY(!fixture.container.get(snackBarProvider).isShowing());
    }

    // Runs the clear flow once ending with Cancel and once ending with Clear.
    void clearAsksFirstAndCancelKeepsEverything_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Clear") << true;
    }
    void clearAsksFirstAndCancelKeepsEverything() {
        QFETCH(bool, confirm);
        Fixture fixture({historyEntry("/out/a.webp", 2000, 1000, 50), historyEntry("/out/b.webp", 2000, 1000, 50)});
        QTest::mouseClick(fixture.find<QPushButton>("clearHistoryButton"), Qt::LeftButton);
        // A QPointer turns null when the dialog is deleted, which lets the test wait for the
        // dialog to go away after either button.
        QPointer<ConfirmDialog> dialog;
        // The dialog appears asynchronously, so the lookup is retried until it is found and
        // visible.
        QTRY_VERIFY((dialog = fixture.screen->findChild<ConfirmDialog*>("confirmDialog")) && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>("confirmTitle")->text(), QStringLiteral("Clear History"));
        QCOMPARE(dialog->findChild<QLabel*>("confirmMessage")->text(),
                 QStringLiteral("Are you sure you want to clear all compression history? This cannot be undone."));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Clear"));
        QTest::mouseClick(confirm ? dialog->actionButton() : dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);

        if (confirm) {
            QTRY_VERIFY(fixture.showsEmptyState());
            QVERIFY(!fixture.find("historyStats")->isVisible());
            // The store keeps the history as JSON text, so clearing leaves the text "[]" rather
            // than removing the key.
            QTRY_COMPARE(fixture.scope.store.stored()["compression_history"].get<std::string>(), std::string("[]"));
        } else {
            QVERIFY(!fixture.showsEmptyState());
            QCOMPARE(fixture.container.read(historyProvider).size(), 2);
            // Cancel keeps both entries, in the provider and in the stored JSON text.
            QCOMPARE(Json::parse(fixture.scope.store.stored()["compression_history"].get<std::string>()).size(), 2u);
        }
    }

    void anEntryAddedWhileShownAppearsFirst() {
        Fixture fixture({});
        // The entry is added through the provider while the screen is shown. Once the add is
        // awaited, the header, the stats and the first row already reflect it.
        await(fixture.container.get(historyProvider).addItem(historyEntry("/out/new.png", 4096, 1024, 75)));
        QVERIFY(!fixture.showsEmptyState());
        QCOMPARE(fixture.find<QLabel>("historyCount")->text(), QStringLiteral("1 item"));
        QCOMPARE(fixture.statValue("avgSavingsCard"), QStringLiteral("75%"));
        QCOMPARE(fixture.list()->model()->index(0, 0).data().toString(), QStringLiteral("new.png"));
    }
};

SABLEFIN_TEST_MAIN(HistoryScreenTest)
#include "HistoryScreenTest.moc"
