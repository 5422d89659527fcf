/*
 * Drives the settings screen through its real widgets and checks three places at once: what the
 * screen shows, the in-memory settings held by the settings provider, and the record written to
 * the test store. `Fixture` can seed the store with a stored settings object. It waits for the
 * provider to load and only then builds the screen inside a shown Navigator, so the widgets start
 * from the loaded values. Store writes land off the UI thread, so checks on `stored()` poll with
 * QTRY, while checks on the provider's state are immediate. The last test builds the whole main
 * layout to follow a path across screens and providers.
 */
#include "entry/AnalyticsSwitch.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/AppSidebar.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/settings/screens/AboutScreen.hpp"
#include "features/settings/screens/FolderPathLabel.hpp"
#include "features/settings/screens/LinkRow.hpp"
#include "features/settings/screens/PresetCard.hpp"
#include "features/settings/screens/SettingsScreen.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

/// The settings screen in a navigator, over a store holding `stored` (nothing when null).
struct Fixture {
    testing::ScreenTestScope scope;
    ProviderContainer container;
    std::unique_ptr<Navigator> navigator;
    SettingsScreen* screen = nullptr;

    // A non-null `stored` is serialized to JSON text and planted under "app_settings", because the
    // store keeps the settings record as a string inside the file's object.
    explicit Fixture(const Json& stored = nullptr) {
        scope.install(container);
        if (!stored.is_null()) {
            Json file = Json::object();
            file["app_settings"] = stored.dump();
            scope.store.plant(file);
        }
        // Loading must finish before the screen is built. Otherwise the widgets would start from
        // values that are not yet loaded.
        await(container.get(settingsProvider).loaded());
        navigator = std::make_unique<Navigator>();
        navigator->resize(1200, 900);
        screen = new SettingsScreen(container);
        navigator->setHome(screen);
        navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        // Widgets are looked up by objectName. A missing one aborts with qFatal instead of
        // returning null, so a renamed widget fails loudly at the lookup.
        T* found = screen->findChild<T*>(name);
        if (!found) {
            qFatal("no widget %s", qPrintable(name));
        }
        return found;
    }
    QSlider* slider() const { return find<QSlider>("qualitySlider"); }
    QString badge() const { return find<QLabel>("qualityBadge")->text(); }
    AppSettings settings() { return container.read(settingsProvider); }
    /// The stored settings record; empty until the first write has reached the file (writes
    /// land off the UI thread, so a test polls this).
    Json stored() const {
        const Json all = scope.store.stored();
        if (!all.contains("app_settings") || !all["app_settings"].is_string()) return Json::object();
        return Json::parse(all["app_settings"].get<std::string>());
    }

    /// The centre of the slider's handle at `position`, in slider coordinates.
    QPoint handleAt(int position) const {
        // The option copies the slider's range and tick position but takes the requested position,
        // so the style returns where the handle would sit there without moving the slider itself.
        QStyleOptionSlider option;
        option.initFrom(slider());
        option.orientation = Qt::Horizontal;
        option.minimum = slider()->minimum();
        option.maximum = slider()->maximum();
        option.sliderPosition = position;
        option.sliderValue = position;
        option.tickPosition = slider()->tickPosition();
        return slider()->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider()).center();
    }
};

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // For moves the triggering button is NoButton while `buttons` reports the held state; press
    // and release name the left button.
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    void aFreshRecordShowsItsDefaults() {
        Fixture fixture;
        QCOMPARE(fixture.badge(), QStringLiteral("70%"));
        QCOMPARE(fixture.slider()->value(), 4);
        QVERIFY(fixture.find<PresetCard>("presetCard_balanced")->isSelected());
        QVERIFY(!fixture.find<PresetCard>("presetCard_web")->isSelected());
        QCOMPARE(fixture.find<FolderPathLabel>("outputFolderPath")->text(), QStringLiteral("Default (Pictures/Sablefin/Output)"));
        QVERIFY(!fixture.find("resetFolderButton")->isVisible());
        QVERIFY(fixture.find<ToggleSwitch>("analyticsSwitch")->isChecked());
    }

    // Starting at the default 70 (position 4) and dragging to positions 3, 2, 1 and 0 must record
    // one change per step: 60, 50, 40 and 30.
    void draggingFromSeventyToThirtyStoresEachStep() {
        Fixture fixture;
        QList<int> seen;
        QStringList badges;
        // The lambda runs on each `changed` emission and records the quality at that moment, so a
        // duplicate or skipped change would show up in `seen`.
        QObject::connect(&fixture.container.get(settingsProvider), &StateHolderBase::changed, fixture.screen, [&] {
            seen << fixture.settings().quality();
        });
        QSlider* slider = fixture.slider();
        sendMouse(slider, QEvent::MouseButtonPress, fixture.handleAt(4), Qt::LeftButton);
        // The floating value label appears only while the handle is held.
        QVERIFY(fixture.find("qualityValueLabel")->isVisible());
        for (int position = 3; position >= 0; --position) {
            // Half-way and then onto the next position, as a real drag passes through.
            const QPoint from = fixture.handleAt(position + 1);
            const QPoint to = fixture.handleAt(position);
            // The half-way point, nudged 2 pixels toward the lower position, gives the slider an
            // in-between move. The exact `seen` list proves this move adds no extra change.
            sendMouse(slider, QEvent::MouseMove, (from + to) / 2 + QPoint(-2, 0), Qt::LeftButton);
            sendMouse(slider, QEvent::MouseMove, to, Qt::LeftButton);
            badges << fixture.badge();
            // While dragging, the floating label and the badge must show the same text.
            QCOMPARE(fixture.find<QLabel>("qualityValueLabel")->text(), fixture.badge());
        }
        sendMouse(slider, QEvent::MouseButtonRelease, fixture.handleAt(0), Qt::NoButton);
        QCOMPARE(seen, (QList<int>{60, 50, 40, 30}));
        QCOMPARE(badges, (QStringList{"60%", "50%", "40%", "30%"}));
        QVERIFY(!fixture.find("qualityValueLabel")->isVisible());
        // Each step is already checked in memory, and the store must end at 30, the last step.
        QTRY_COMPARE(fixture.stored().value("quality", -1), 30);
    }

    void aQualityOutsideTheSliderIsShownAtItsEndAndKept_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("moveTo");
        QTest::addColumn<int>("afterMove");
        // 85 lies above the slider's top of 80, so it shows at position 5. Moving to position 4
        // gives 70.
        QTest::newRow("85 from an older record") << 85 << 5 << 4 << 70;
        // 20 lies below the bottom of 30, so it shows at position 0. Moving to position 1 gives
        // 40.
        QTest::newRow("20, hand-edited") << 20 << 0 << 1 << 40;
    }
    void aQualityOutsideTheSliderIsShownAtItsEndAndKept() {
        QFETCH(int, stored);
        QFETCH(int, position);
        QFETCH(int, moveTo);
        QFETCH(int, afterMove);
        Fixture fixture(Json{{"quality", stored}, {"preset", "max"}});
        QCOMPARE(fixture.slider()->value(), position);
        // The badge shows the stored quality itself, not the quality at the end of the slider.
        QCOMPARE(fixture.badge(), QStringLiteral("%1%").arg(stored));
        // Another change is stored with the quality as it was.
        QTest::mouseClick(fixture.find<PresetCard>("presetCard_web"), Qt::LeftButton);
        QTRY_COMPARE(fixture.stored().value("preset", std::string("<none>")), std::string("web"));
        // Storing the preset change must write the out-of-range quality back unchanged, not
        // snapped to the slider.
        QCOMPARE(fixture.stored().value("quality", -1), stored);
        // Only moving the slider changes it.
        fixture.slider()->setValue(moveTo);
        QCOMPARE(fixture.settings().quality(), afterMove);
        QTRY_COMPARE(fixture.stored().value("quality", -1), afterMove);
    }

    void presetCardsStoreTheirPresetEvenWhenAlreadySelected() {
        Fixture fixture;
        QSignalSpy changes(&fixture.container.get(settingsProvider), &StateHolderBase::changed);
        QTest::mouseClick(fixture.find<PresetCard>("presetCard_balanced"), Qt::LeftButton);
        // Clicking the card that is already selected still emits exactly one change and writes the
        // preset.
        QCOMPARE(changes.size(), 1);
        QTRY_COMPARE(fixture.stored().value("preset", std::string("<none>")), std::string("balanced"));
        QTest::mouseClick(fixture.find<PresetCard>("presetCard_max"), Qt::LeftButton);
        QCOMPARE(fixture.settings().preset(), CompressionPreset::max);
        QVERIFY(fixture.find<PresetCard>("presetCard_max")->isSelected());
        QVERIFY(!fixture.find<PresetCard>("presetCard_balanced")->isSelected());
        QTRY_COMPARE(fixture.stored().value("preset", std::string("<none>")), std::string("max"));
    }

    void theFolderPickerChoosesAndResetGoesBackToTheDefault() {
        Fixture fixture;
        const QString chosen = QStringLiteral("/home/ann/Pictures/Compressed for the web site/2026");
        // One answer is queued for the fake folder picker, so only the first click gets a folder.
        fixture.scope.filePicker->folderAnswers.enqueue(chosen);
        QTest::mouseClick(fixture.find<QPushButton>("chooseFolderButton"), Qt::LeftButton);
        QTRY_COMPARE(fixture.settings().outputFolder(), chosen);
        QCOMPARE(fixture.find<FolderPathLabel>("outputFolderPath")->text(), chosen);
        QVERIFY(fixture.find("resetFolderButton")->isVisible());
        QTRY_COMPARE(QString::fromStdString(fixture.stored().value("outputFolder", std::string("<none>"))), chosen);

        // Cancelling the picker changes nothing.
        QTest::mouseClick(fixture.find<QPushButton>("chooseFolderButton"), Qt::LeftButton);
        // With no answer queued, the second call stands for a cancel. Waiting for the call count
        // confirms the picker ran before the unchanged folder is checked.
        QTRY_COMPARE(fixture.scope.filePicker->folderCalls, 2);
        QCOMPARE(fixture.settings().outputFolder(), chosen);

        QTest::mouseClick(fixture.find<QPushButton>("resetFolderButton"), Qt::LeftButton);
        // Reset stores an empty folder, which the row shows as the default and which hides the
        // reset button.
        QCOMPARE(fixture.settings().outputFolder(), QString());
        QCOMPARE(fixture.find<FolderPathLabel>("outputFolderPath")->text(), QStringLiteral("Default (Pictures/Sablefin/Output)"));
        QVERIFY(!fixture.find("resetFolderButton")->isVisible());
        QTRY_COMPARE(fixture.stored().value("outputFolder", std::string("<none>")), std::string());
    }

    void aLongFolderIsCutOnTheSecondLine() {
        Fixture fixture;
        // "/srv/" followed by 400 x characters is far wider than the label, so it has to wrap and
        // then cut.
        fixture.container.get(settingsProvider).setOutputFolder(QStringLiteral("/srv/") + QString(400, QLatin1Char('x')));
        const QStringList lines = fixture.find<FolderPathLabel>("outputFolderPath")->shownLines();
        QCOMPARE(lines.size(), 2);
        // The label stops at two lines and marks the cut with a trailing ellipsis character.
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
    }

    void theAnalyticsSwitchIsStoredForTheNextStart() {
        Fixture fixture;
        QTest::mouseClick(fixture.find<ToggleSwitch>("analyticsSwitch"), Qt::LeftButton);
        QCOMPARE(fixture.settings().analyticsEnabled(), false);
        // The sentinel true means the check passes only once the key has been written as false.
        QTRY_COMPARE(fixture.stored().value("analyticsEnabled", true), false);
        // What the next start reads.
        const QString storedText = QString::fromStdString(fixture.scope.store.stored()["app_settings"].get<std::string>());
        // This parses the stored text the way the next start does, so the stored form must stay
        // readable to that parser.
        const std::expected<bool, QString> nextStart = analyticsSwitchFromText(storedText);
        QVERIFY(nextStart.has_value());
        QCOMPARE(*nextStart, false);
        QTest::mouseClick(fixture.find<ToggleSwitch>("analyticsSwitch"), Qt::LeftButton);
        // The sentinel flips to false here so that only a stored true can pass.
        QTRY_COMPARE(fixture.stored().value("analyticsEnabled", false), true);
    }

    void theAboutCardPushesTheAboutPage() {
        Fixture fixture;
        QTest::mouseClick(fixture.find<LinkRow>("aboutCard"), Qt::LeftButton);
        // Depth 2 means the About page was pushed over the settings screen, not swapped in for it.
        QCOMPARE(fixture.navigator->depth(), 2);
        auto* page = qobject_cast<FullPage*>(fixture.navigator->current());
        QVERIFY(page);
        QVERIFY(qobject_cast<AboutScreen*>(page->content()));
        // Going back pops the page. The depth drops only when the pop has ended, hence QTRY.
        page->goBack();
        QTRY_COMPARE(fixture.navigator->depth(), 1);
        QCOMPARE(fixture.navigator->current(), fixture.screen);
    }

    // The whole way through the main layout: its table shows these screens, and the About
    // page's "Send Feedback" lands on the Feedback entry, highlighted.
    void sendFeedbackFromAboutLandsOnTheFeedbackEntry() {
        testing::ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        Navigator navigator;
        navigator.resize(1400, 900);
        auto* layout = new MainAppLayout(container);
        navigator.setHome(layout);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        container.get(selectedNavIndexProvider).setState(navIndex::kHistory);
        // Content screens are swapped when the selected index changes, and each is told apart by
        // its objectName.
        QTRY_COMPARE(layout->contentScreen()->objectName(), QStringLiteral("historyScreen"));
        container.get(selectedNavIndexProvider).setState(navIndex::kSettings);
        QTRY_COMPARE(layout->contentScreen()->objectName(), QStringLiteral("settingsScreen"));

        QTest::mouseClick(layout->contentScreen()->findChild<LinkRow*>("aboutCard"), Qt::LeftButton);
        QTRY_COMPARE(navigator.depth(), 2);
        // The About page is read only after the push has settled, so `current()` is the FullPage
        // and not a screen still in transition.
        QTRY_VERIFY(!navigator.isAnimating());
        auto* about = qobject_cast<FullPage*>(navigator.current())->content();
        QTest::mouseClick(about->findChild<LinkRow*>("feedbackLink"), Qt::LeftButton);
        // The feedback link must pop back to the layout and select the feedback entry, and the
        // sidebar must highlight that same index.
        QTRY_COMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.current(), layout);
        QTRY_COMPARE(layout->contentScreen()->objectName(), QStringLiteral("feedbackScreen"));
        QCOMPARE(layout->sidebar()->selectedIndex(), navIndex::kFeedback);
    }
};

SABLEFIN_TEST_MAIN(SettingsScreenTest)
#include "SettingsScreenTest.moc"
