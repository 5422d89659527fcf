/*
 * Tests the settings holder taken from settingsProvider. The holder shows a fresh AppSettings
 * record at once, replaces it with the stored record when its asynchronous read finishes, and
 * writes the whole record back a moment after each change. A new Fixture is built before each test
 * and dropped after it, so every test starts from an empty temporary store installed into its own
 * container. The record lives in the preference file as a JSON text under "app_settings", which
 * the helpers plant and read back. Checks on what was written poll with QTRY_COMPARE, because
 * writes are not immediate.
 */
#include "features/settings/providers/SettingsProviders.hpp"
#include "support/FileTree.hpp"
#include "support/Printers.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

// A container on a fresh temporary store, with helpers to plant and read the stored record.
struct Fixture {
    // Declared before the container, so the container and the holders in it are destroyed first,
    // while the store still exists.
    testing::TemporaryPreferenceStore store;
    ProviderContainer container;

    // Installation happens before any provider is read, so the first settings() call already
    // reaches the temporary store.
    Fixture() { store.install(container); }

    // Returns the holder without waiting, so its read may still be pending. Several tests use this
    // to make changes before loading ends.
    SettingsNotifier& settings() { return container.get(settingsProvider); }
    SettingsNotifier& loadedSettings() {
        SettingsNotifier& notifier = settings();
        await(notifier.loaded());
        return notifier;
    }
    // The record is stored as a text, not as a nested object: {"quality":40} goes in as the string
    // "{\"quality\":40}" under "app_settings", the same shape storedSettings reads back.
    void plantSettings(const QByteArray& text) const {
        Json file = Json::object();
        file["app_settings"] = text.toStdString();
        store.plant(file);
    }
    // An empty QString means the file has no "app_settings" key yet; a value of another type there
    // makes get<std::string> throw.
    QString storedSettings() const {
        const Json stored = store.stored();
        const auto it = stored.find("app_settings");
        return it == stored.end() ? QString() : QString::fromStdString(it->get<std::string>());
    }
};

}  // namespace

class SettingsNotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> m_fixture;

    SettingsNotifier& settings() { return m_fixture->settings(); }
    SettingsNotifier& loadedSettings() { return m_fixture->loadedSettings(); }
    void plantSettings(const QByteArray& text) { m_fixture->plantSettings(text); }
    QString storedSettings() const { return m_fixture->storedSettings(); }
    // -1 while nothing is stored (writes land a moment after the change).
    int storedQuality() const {
        const QString text = storedSettings();
        return text.isEmpty() ? -1 : AppSettings::fromJson(Json::parse(text.toStdString())).quality();
    }

private slots:
    // init and cleanup run around every test function, and around each data row of a data-driven
    // one, so no state or stored file carries over.
    void init() { m_fixture = std::make_unique<Fixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The state equals a default AppSettings both before loading and after it, and loading from an
    // empty store writes no record.
    void withNothingStoredTheFreshRecordStays() {
        SettingsNotifier& notifier = settings();
        QVERIFY(!notifier.isLoaded());
        QCOMPARE(notifier.state(), AppSettings());
        await(notifier.loaded());
        QCOMPARE(notifier.state(), AppSettings());
        QCOMPARE(storedSettings(), QString());  // reading writes nothing
    }

    void storedRecordBecomesTheState() {
        // Every key is given, so each value in the expected record comes from the file and none
        // from the defaults, in the same order as the JSON keys.
        plantSettings(R"({"quality":40,"preset":"max","outputFolder":"/out","replaceOriginal":true,)"
                      R"("analyticsEnabled":false,"autoStartCompression":false,"targetFormats":["webp","avif"]})");
        QCOMPARE(loadedSettings().state(),
                 AppSettings(40, CompressionPreset::max, "/out", true, false, false, {"webp", "avif"}));
    }

    void unreadableStoredRecordLeavesTheFreshOne_data() {
        // Each row is a whole preference file. The first three hold a text under "app_settings"
        // that is not a JSON object: one cut off before its closing brace, one an array and one a
        // quoted string. The last two hold no text there at all.
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("not JSON") << QByteArray("{\"app_settings\": \"{\\\"quality\\\": 4\"}");
        QTest::newRow("an array") << QByteArray(R"({"app_settings": "[40]"})");
        QTest::newRow("a JSON text") << QByteArray("{\"app_settings\": \"\\\"quality\\\"\"}");
        QTest::newRow("stored as a boolean") << QByteArray(R"({"app_settings": true})");
        QTest::newRow("stored as a list") << QByteArray(R"({"app_settings": ["{}"]})");
    }
    void unreadableStoredRecordLeavesTheFreshOne() {
        QFETCH(QByteArray, file);
        // plantRaw is needed here because plantSettings always stores a text under the key.
        m_fixture->store.plantRaw(file);
        QCOMPARE(loadedSettings().state(), AppSettings());
    }

    // A folder at the file's path makes the read and every later write fail, yet the holder still
    // loads with defaults and keeps changes in memory.
    void preferenceFileThatCannotBeReadLeavesTheFreshOne() {
        QVERIFY(QDir().mkpath(m_fixture->store.filePath()));  // a folder where the file should be
        SettingsNotifier& notifier = loadedSettings();
        QCOMPARE(notifier.state(), AppSettings());
        notifier.setQuality(40);  // the write fails; memory keeps the change
        QCOMPARE(notifier.state().quality(), 40);
    }

    // The quality 70.0 carries a fraction, so it is not taken as the stored quality, yet the
    // preset, analytics flag and formats from the same record still load.
    void oneBadKeyDoesNotUndoTheOthers() {
        plantSettings(R"({"quality":70.0,"preset":"web","analyticsEnabled":false,"targetFormats":["png"]})");
        const AppSettings state = loadedSettings().state();
        QCOMPARE(state.quality(), 80);
        QCOMPARE(state.preset(), CompressionPreset::web);
        QCOMPARE(state.analyticsEnabled(), false);
        QCOMPARE(state.targetFormats(), QStringList{"png"});
    }

    void changesMadeBeforeTheReadFinishedAreKept() {
        plantSettings(R"({"quality":50,"preset":"max","outputFolder":"/out","analyticsEnabled":false,)"
                      R"("targetFormats":["webp"]})");
        SettingsNotifier& notifier = settings();
        QVERIFY(!notifier.isLoaded());
        notifier.setPreset(CompressionPreset::web);
        // The record passed here is built from the state before the read, with the fresh quality
        // 70 in it. After loading, only the preset and autoStartCompression end up differing from
        // the stored values.
        notifier.updateSettings(notifier.state().copyWith({.autoStartCompression = false}));
        QCOMPARE(notifier.state().quality(), 70);  // still the fresh record

        await(notifier.loaded());
        // Quality 50, "/out", analytics off and [webp] come from the file. Preset web and
        // autoStartCompression false come from the two early changes, and replaceOriginal keeps
        // its default false.
        const AppSettings expected(50, CompressionPreset::web, "/out", false, false, false, {"webp"});
        QCOMPARE(notifier.state(), expected);
        // The write waited for the read, so it did not replace the stored record by defaults.
        QTRY_COMPARE(storedSettings(), QString::fromStdString(expected.toJson().dump()));
    }

    // Before the read finishes the state still has the empty default output folder, so a decision
    // on a stored value must wait for loaded() to see "/chosen".
    void decisionOnAStoredValueSeesTheStoredRecord() {
        plantSettings(R"({"outputFolder":"/chosen"})");
        SettingsNotifier& notifier = settings();
        QCOMPARE(notifier.state().outputFolder(), QString());
        await(notifier.loaded());
        QCOMPARE(notifier.state().outputFolder(), QStringLiteral("/chosen"));
    }

    void everyChangeStoresTheWholeRecordInOrder() {
        plantSettings(R"({"replaceOriginal":true})");
        SettingsNotifier& notifier = loadedSettings();
        QSignalSpy spy(&notifier, &StateHolderBase::changed);
        notifier.setQuality(40);
        notifier.setOutputFolder("/somewhere");
        notifier.setAnalyticsEnabled(false);
        // One changed signal per setter call.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(notifier.state().replaceOriginal(), true);
        // The stored text is the whole record in key order: the three changes, replaceOriginal
        // from the planted file, and defaults for every other key.
        QTRY_COMPARE(storedSettings(),
                     QStringLiteral(R"({"quality":40,"preset":"balanced","outputFolder":"/somewhere",)"
                                    R"("replaceOriginal":true,"analyticsEnabled":false,"autoStartCompression":true,)"
                                    R"("targetFormats":["auto"]})"));
    }

    // Four changes are made before the read finishes and one after it; each time only the last
    // value must be what ends up stored.
    void lastOfQuickChangesIsWhatEndsUpStored() {
        SettingsNotifier& notifier = settings();  // changes start before the read has finished
        for (const int quality : {30, 40, 50, 60}) {
            notifier.setQuality(quality);
        }
        await(notifier.loaded());
        // storedQuality returns -1 until the first write lands, so this poll also waits through
        // that.
        QTRY_COMPARE(storedQuality(), 60);
        notifier.setQuality(80);
        QTRY_COMPARE(storedQuality(), 80);
    }

    // The test has no check of its own. It passes if destroying the fixture while the read is
    // still pending, then running the event loop twice, does not crash.
    void containerGoneBeforeTheReadFinishedIsSafe() {
        plantSettings(R"({"quality":50})");
        settings().setQuality(40);
        m_fixture.reset();
        QCoreApplication::processEvents();  // the pending read must not resume into freed holders
        QCoreApplication::processEvents();
    }

    // This test builds its own container. The preference store is overridden with one whose file
    // lies below blocker, which is a plain file, so the folders leading to the file cannot be
    // created and every write fails.
    void failedWriteKeepsTheChangeInMemory() {
        testing::FileTree tree;
        const QString blocker = tree.file("blocker");
        ProviderContainer container;
        container.overrideProvider(preferenceStoreProvider, [blocker](ProviderContainer&) {
            return std::make_unique<PreferenceStore>(blocker + "/Sablefin/preferences.json");
        });
        SettingsNotifier& notifier = container.get(settingsProvider);
        await(notifier.loaded());
        // The change is visible at once, although writing it fails.
        notifier.setPreset(CompressionPreset::max);
        QCOMPARE(notifier.state().preset(), CompressionPreset::max);
        // The failed write left the blocker as it was, still a file.
        QVERIFY(QFileInfo(blocker).isFile());
    }
};

QTEST_GUILESS_MAIN(SettingsNotifierTest)
#include "SettingsNotifierTest.moc"
