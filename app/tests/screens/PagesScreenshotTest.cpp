/*
 * Renders the history, settings, About, privacy-policy and update-result screens at the size of
 * the content area and saves a named screenshot of each state through testing::saveScreenshot.
 * Each slot builds a fresh Fixture, which installs the test scope into a provider container and
 * shows the screen as the home page of a Navigator. Provider data is awaited as loaded before a
 * screen is built, so the first frame already holds it. Stored history is seeded by rewriting the
 * JSON the scope's store holds. Anything that settles later, such as previews, the version text or
 * a page-push animation, is waited out with QTRY before the capture.
 */
#include "features/history/providers/HistoryProviders.hpp"
#include "features/history/screens/HistoryListModel.hpp"
#include "features/history/screens/HistoryScreen.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/settings/screens/AboutScreen.hpp"
#include "features/settings/screens/PrivacyPolicyScreen.hpp"
#include "features/settings/screens/SettingsScreen.hpp"
#include "features/settings/screens/UpdateResultDialog.hpp"
#include "screens/PagesFixtures.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/Screenshots.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/ConfirmDialog.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"
#include "support/TestImages.hpp"

#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace app;
using app::testing::await;
using app::testing::historyEntry;
using Json = nlohmann::ordered_json;

namespace {

// Every Fixture's navigator starts at this size; the About test narrows it to 760 wide for one
// shot and then restores it before the next page.
constexpr QSize kContentSize(1680, 1000);  // the window right of the 240-unit sidebar

// Members are destroyed in reverse order, so the navigator goes first, before the container the
// screens were built from, and the container goes before the scope that was installed into it.
struct Fixture {
    testing::ScreenTestScope scope;
    ProviderContainer container;
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();

    Fixture() {
        // The scope is installed before any provider is read, so the first get() in every slot
        // already sees what the scope puts in place.
        scope.install(container);
        navigator->resize(kContentSize);
    }
    // QVERIFY returns only from this helper, not from the calling slot, so a window that is never
    // exposed marks the test failed while the caller carries on.
    void show(QWidget* home) {
        navigator->setHome(home);
        navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
    }
    // Reads the whole stored document, replaces one key with the given text and writes the
    // document back, so keys planted earlier survive; callers plant before awaiting the provider's
    // loaded().
    void plant(const char* key, const std::string& text) {
        Json file = scope.store.stored();
        file[key] = text;
        scope.store.plant(file);
    }
};

}  // namespace

class PagesScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    // Applied once to the application before any slot runs, so every screenshot uses the same
    // theme.
    void initTestCase() { AppTheme::apply(*qApp); }

    void historyEmpty() {
        Fixture fixture;
        // Nothing is planted, so the provider loads an empty history before the screen is built
        // and first painted.
        await(fixture.container.get(historyProvider).loaded());
        fixture.show(new HistoryScreen(fixture.container));
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("history-empty"));
    }

    void historyWithEntriesAndTheClearDialog() {
        // Real files in three formats and one file of plain text give the previews a wide, a tall,
        // a tiny and an undecodable case; the temporary folder is removed when the slot ends.
        QTemporaryDir dir;
        const QString wide = testing::writeTestImage(dir.filePath(QStringLiteral("banner-hero-wide.webp")), "WEBP", 640, 200);
        const QString tall = testing::writeTestImage(dir.filePath(QStringLiteral("portrait.jpg")), "JPEG", 300, 600);
        const QString tiny = testing::writeTestImage(dir.filePath(QStringLiteral("icon.png")), "PNG", 24, 24);
        QFile broken(dir.filePath(QStringLiteral("damaged.avif")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        // The entries cover a large saving, a halving, a file that grew (1000 to 1120 bytes, shown
        // as -12), no change, and a long name under a folder that does not exist, each with its
        // own time.
        QList<CompressionHistoryItem> entries{
            historyEntry(wide, 1258291, 317850, 75, QDateTime(QDate(2026, 3, 5), QTime(21, 7))),
            historyEntry(tall, 5242880 * 2, 5242880, 50, QDateTime(QDate(2026, 3, 5), QTime(9, 30))),
            historyEntry(tiny, 1000, 1120, -12, QDateTime(QDate(2026, 3, 4), QTime(12, 0))),
            historyEntry(broken.fileName(), 2048, 2048, 0, QDateTime(QDate(2026, 3, 1), QTime(0, 5))),
            historyEntry(QStringLiteral("/gone/a-very-long-file-name-that-was-moved-away-from-the-output-folder-"
                                        "long-ago-and-needs-cutting.png"),
                         1023, 1023, 0, QDateTime(QDate(2025, 12, 31), QTime(23, 59))),
        };
        // Twenty more entries under the missing folder push the list past the window height; row i
        // saves 70 - i percent, so the percentages run from 70 down to 51.
        for (int i = 0; i < 20; ++i) {
            entries << historyEntry(QStringLiteral("/gone/batch-%1.webp").arg(i), 400000, 120000 + i * 1000, 70 - i);
        }
        Fixture fixture;
        // Planted before the provider loads, so the screen opens with all 25 entries.
        fixture.plant("compression_history", testing::storedHistory(entries));
        await(fixture.container.get(historyProvider).loaded());
        auto* screen = new HistoryScreen(fixture.container);
        fixture.show(screen);
        auto* list = screen->findChild<QListView*>("historyList");
        // Only the first four rows point at files that exist; the shot waits until each of them
        // has left the loading state, whatever preview state it ends in.
        for (int row : {0, 1, 2, 3}) {
            const QModelIndex index = list->model()->index(row, 0);
            QTRY_VERIFY(index.data(HistoryListModel::PreviewStateRole).value<HistoryListModel::PreviewState>() !=
                        HistoryListModel::PreviewState::loading);
        }
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("history-entries"));

        QTest::mouseClick(screen->findChild<QPushButton*>("clearHistoryButton"), Qt::LeftButton);
        QPointer<ConfirmDialog> dialog;
        // The dialog appears after the click is handled, so it is looked up by name in a retry
        // loop; QPointer lets the check see a dialog deleted meanwhile as null.
        QTRY_VERIFY((dialog = screen->findChild<ConfirmDialog*>("confirmDialog")) && dialog->isVisible());
        testing::saveScreenshot(dialog, QStringLiteral("history-clear-dialog"));
        // The dialog is dismissed without confirming before the fixture is torn down.
        dialog->reject();
    }

    void settingsDefaultAndChanged() {
        Fixture fixture;
        await(fixture.container.get(settingsProvider).loaded());
        auto* screen = new SettingsScreen(fixture.container);
        fixture.show(screen);
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("settings-default"));
        // The whole scrolled column, down to the About card.
        testing::saveScreenshot(screen->findChild<QScrollArea*>("settingsScroll")->widget(),
                                QStringLiteral("settings-default-full"));

        // Four settings are changed through the notifier after the default shots, and the same two
        // captures are taken again; the very long output folder shows how a path wider than its
        // row is laid out.
        SettingsNotifier& settings = fixture.container.get(settingsProvider);
        settings.setOutputFolder(QStringLiteral("/home/ann/Pictures/Compressed for the web site/2026/spring campaign/"
                                                "final selection approved by the client/exports"));
        settings.setPreset(CompressionPreset::max);
        settings.setQuality(85);
        settings.setAnalyticsEnabled(false);
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("settings-changed"));
        testing::saveScreenshot(screen->findChild<QScrollArea*>("settingsScroll")->widget(),
                                QStringLiteral("settings-changed-full"));
    }

    void aboutAndPrivacyPolicy() {
        Fixture fixture;
        // An empty widget is the home page, so each page below arrives by a push and its animation
        // has to finish before the capture.
        fixture.show(new QWidget);
        auto* about = new AboutScreen(fixture.container);
        fixture.navigator->push(new FullPage(QStringLiteral("About Sablefin"), about));
        QTRY_VERIFY(!fixture.navigator->isAnimating());
        // The version text shows a placeholder until it is loaded, so the shot waits for it to
        // change.
        QTRY_VERIFY(about->versionText() != QStringLiteral("Loading..."));
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("about"));
        testing::saveScreenshot(about->findChild<QScrollArea*>("aboutScroll")->widget(), QStringLiteral("about-full"));

        // A narrow window shows how the About layout reflows at 760 units, then the full size is
        // restored for the privacy page.
        fixture.navigator->resize(760, 1000);
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("about-narrow"));
        fixture.navigator->resize(kContentSize);

        // The privacy page takes its information straight from the build and does not need the
        // container.
        auto* privacy = new PrivacyPolicyScreen(AboutInfo::fromBuild());
        fixture.navigator->push(new FullPage(QStringLiteral("Privacy Policy"), privacy));
        QTRY_VERIFY(!fixture.navigator->isAnimating());
        testing::saveScreenshot(fixture.navigator.get(), QStringLiteral("privacy-policy"));
        testing::saveScreenshot(privacy->findChild<QScrollArea*>("privacyScroll")->widget(),
                                QStringLiteral("privacy-policy-full"));
    }

    void updateDialogs_data() {
        // Each row pairs an update result with the name of its screenshot file; all three start
        // from the same current version.
        QTest::addColumn<UpdateCheckResult>("result");
        QTest::addColumn<QString>("name");
        UpdateCheckResult same;
        same.status = UpdateCheckStatus::upToDate;
        same.currentVersion = QStringLiteral("0.1.0");
        QTest::newRow("up to date") << same << "update-up-to-date";
        UpdateCheckResult newer = same;
        newer.status = UpdateCheckStatus::updateAvailable;
        newer.latestVersion = QStringLiteral("0.2.0");
        newer.releaseNotes = QStringLiteral("<h3>What's new</h3><ul><li>Faster AVIF encoding</li>"
                                            "<li>Watch folders keep their overrides</li></ul>");
        newer.downloadUrl = QUrl(QStringLiteral("https://sablefin.example/Sablefin-0.2.0.tar.gz"));
        QTest::newRow("update available") << newer << "update-available";
        UpdateCheckResult failed = same;
        failed.status = UpdateCheckStatus::failed;
        failed.error = QStringLiteral("The update feed could not be read: connection refused");
        QTest::newRow("failed") << failed << "update-failed";
    }
    void updateDialogs() {
        QFETCH(UpdateCheckResult, result);
        QFETCH(QString, name);
        testing::ScreenTestScope scope;
        // No container is needed here, only the scope; the dialog has no parent and is shown as
        // its own top-level window.
        UpdateResultDialog dialog(UpdateDialogTexts::forResult(result), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testing::saveScreenshot(&dialog, name);
    }
};

SABLEFIN_TEST_MAIN(PagesScreenshotTest)
#include "PagesScreenshotTest.moc"
