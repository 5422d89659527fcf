/*
 * Tests HistoryNotifier through a ProviderContainer whose preference store is a temporary file. A
 * Fixture is made before each test and destroyed after it. It can plant a stored file before the
 * first read, and it reads back the file names stored under "compression_history". The tests cover
 * newest-first order, the 100-entry cut, adds and clears issued before the stored list is read,
 * unreadable stored data, failed writes, the settings notifier writing to the same file, and the
 * statistics providers derived from the list.
 */
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "support/FileTree.hpp"
#include "support/TemporaryPreferenceStore.hpp"

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <vector>

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

// Each n gives a distinct entry: n = 3 yields "file3.webp" at "/out/file3.webp" with a timestamp 3
// µs past the base. The sizes and percent default to 1000, 500 and 50, so only the statistics test
// passes its own values.
CompressionHistoryItem entry(int n, qint64 original = 1000, qint64 compressed = 500, int percent = 50) {
    CompressionHistoryItem item;
    item.fileName = QStringLiteral("file%1.webp").arg(n);
    item.filePath = "/out/" + item.fileName;
    item.originalSize = original;
    item.compressedSize = compressed;
    item.savedPercent = percent;
    item.timestamp = LocalTimestamp::fromMicrosecondsSinceEpoch(1700000000000000 + n);
    item.preset = "balanced";
    item.quality = 70;
    return item;
}

// Keeps list order, so comparing the result checks both order and content.
QStringList names(const QList<CompressionHistoryItem>& items) {
    QStringList result;
    for (const auto& item : items) {
        result.append(item.fileName);
    }
    return result;
}

// Serializes with toJson in the given order, giving the array that plantHistory stores after
// dump().
Json storedArray(const QList<CompressionHistoryItem>& items) {
    Json list = Json::array();
    for (const auto& item : items) {
        list.push_back(item.toJson());
    }
    return list;
}

// A container on a fresh temporary store, with helpers to plant and read the stored list.
struct Fixture {
    testing::TemporaryPreferenceStore store;
    ProviderContainer container;

    // Installs the temporary store before anything reads from the container, so the first get of
    // historyProvider reads this store and not a real one.
    Fixture() { store.install(container); }

    HistoryNotifier& history() { return container.get(historyProvider); }
    // history() alone can return the notifier while its read of the store is still pending;
    // awaiting loaded() makes the test start from the stored list.
    HistoryNotifier& loadedHistory() {
        HistoryNotifier& notifier = history();
        await(notifier.loaded());
        return notifier;
    }
    // The history sits in the file as a JSON string that holds the array text, not as a nested
    // array.
    void plantHistory(const std::string& text) const {
        Json file = Json::object();
        file["compression_history"] = text;
        store.plant(file);
    }
    // The stored list's file names, or nullopt when nothing is stored.
    std::optional<QStringList> storedNames() const {
        const Json file = store.stored();
        const auto it = file.find("compression_history");
        if (it == file.end()) {
            return std::nullopt;
        }
        QStringList result;
        // The stored value is itself JSON text, so it is parsed a second time to reach the
        // entries.
        for (const Json& element : Json::parse(it->get<std::string>())) {
            result.append(QString::fromStdString(element["fileName"].get<std::string>()));
        }
        return result;
    }
};

}  // namespace

class HistoryNotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> m_fixture;

private slots:
    // A new fixture per test keeps both the store file and the provider state from leaking between
    // tests.
    void init() { m_fixture = std::make_unique<Fixture>(); }
    void cleanup() { m_fixture.reset(); }

    void newestEntryComesFirstAndIsStoredBeforeAddItemCompletes() {
        HistoryNotifier& history = m_fixture->loadedHistory();
        await(history.addItem(entry(1)));
        await(history.addItem(entry(2)));
        // The entry added last comes first in memory.
        QCOMPARE(names(history.state()), (QStringList{"file2.webp", "file1.webp"}));
        QCOMPARE(m_fixture->storedNames(), std::optional<QStringList>({"file2.webp", "file1.webp"}));

        // What was stored reads back the same in a new container.
        Fixture reopened;
        // The whole stored object is copied into a second store, so the comparison checks that
        // every field survives a round trip.
        reopened.store.plant(m_fixture->store.stored());
        QCOMPARE(reopened.loadedHistory().state(), history.state());
    }

    void the101stEntryPushesOutTheOldest() {
        HistoryNotifier& history = m_fixture->loadedHistory();
        for (int n = 1; n <= 100; ++n) {
            await(history.addItem(entry(n)));
        }
        QCOMPARE(history.state().size(), 100);
        QSignalSpy spy(&history, &StateHolderBase::changed);
        await(history.addItem(entry(101)));
        QCOMPARE(spy.count(), 2);  // the longer list, then the cut one
        QCOMPARE(history.state().size(), 100);
        QCOMPARE(history.state().first().fileName, QStringLiteral("file101.webp"));
        // file1, the oldest, is the one dropped, so file2 becomes the last entry.
        QCOMPARE(history.state().last().fileName, QStringLiteral("file2.webp"));
        QCOMPARE(m_fixture->storedNames()->size(), 100);
    }

    void storedListOfMoreThan100IsReadInFullAndCutAtTheNextAdd() {
        QList<CompressionHistoryItem> many;
        // Planted newest first: 120, 119, …, 1.
        for (int n = 120; n >= 1; --n) {
            many.append(entry(n));
        }
        m_fixture->plantHistory(storedArray(many).dump());
        HistoryNotifier& history = m_fixture->loadedHistory();
        QCOMPARE(history.state().size(), 120);
        QCOMPARE(history.state(), many);  // stored order, no sorting
        await(history.addItem(entry(121)));
        // After file121 goes in front, the cut keeps 121 plus 120 down to 22, which is 100
        // entries, so file22 ends the list.
        QCOMPARE(history.state().size(), 100);
        QCOMPARE(history.state().last().fileName, QStringLiteral("file22.webp"));
    }

    void overlappingAddsLoseNothing() {
        m_fixture->plantHistory(storedArray({entry(2), entry(1)}).dump());
        HistoryNotifier& history = m_fixture->history();
        // Five at once, the first ones before the stored list has been read.
        std::vector<QCoro::Task<void>> adds;
        // These adds start before the stored list has been read. The expected result shows that
        // they end up above the stored entries 2 and 1 rather than replacing them.
        for (int n = 3; n <= 7; ++n) {
            adds.push_back(history.addItem(entry(n)));
        }
        // Confirms that the adds really did overlap the pending read.
        QVERIFY(!history.isLoaded());
        for (auto& add : adds) {
            await(std::move(add));
        }
        const QStringList expected{"file7.webp", "file6.webp", "file5.webp", "file4.webp",
                                   "file3.webp", "file2.webp", "file1.webp"};
        QCOMPARE(names(history.state()), expected);
        QCOMPARE(m_fixture->storedNames(), std::optional(expected));
    }

    void clearingBeforeTheReadFinishedClearsTheStoredList() {
        m_fixture->plantHistory(storedArray({entry(2), entry(1)}).dump());
        HistoryNotifier& history = m_fixture->history();
        // The clear is issued before the read finishes. The stored entries 2 and 1 must not
        // reappear once the read completes, and the later add survives.
        auto clearing = history.clearHistory();
        auto adding = history.addItem(entry(3));
        await(std::move(clearing));
        await(std::move(adding));
        QCOMPARE(names(history.state()), QStringList{"file3.webp"});
        QCOMPARE(m_fixture->storedNames(), std::optional(QStringList{"file3.webp"}));
    }

    void unreadableStoredListIsIgnoredAndReplacedByTheNextWrite_data() {
        QTest::addColumn<QByteArray>("file");
        // Three unreadable forms: array text that is cut off, an object where an array is
        // expected, and a boolean where a string is expected.
        QTest::newRow("not JSON") << QByteArray("{\"compression_history\": \"[{\"}");
        QTest::newRow("an object") << QByteArray(R"({"compression_history": "{}"})");
        QTest::newRow("stored as a boolean") << QByteArray(R"({"compression_history": false})");
    }
    void unreadableStoredListIsIgnoredAndReplacedByTheNextWrite() {
        QFETCH(QByteArray, file);
        // Takes the file content as raw bytes rather than as a Json value.
        m_fixture->store.plantRaw(file);
        HistoryNotifier& history = m_fixture->loadedHistory();
        QVERIFY(history.state().isEmpty());
        await(history.addItem(entry(1)));
        // The first write replaces the unreadable value with a proper list.
        QCOMPARE(m_fixture->storedNames(), std::optional(QStringList{"file1.webp"}));
    }

    void unreadableEntryIsSkippedAndTheOthersKept() {
        Json list = storedArray({entry(3), entry(2), entry(1)});
        // Removes quality from entry 2 and puts a bare string in front, so the list reads [string,
        // entry3, entry2 without quality, entry1].
        list[1].erase("quality");
        list.insert(list.begin(), Json("not an entry"));
        m_fixture->plantHistory(list.dump());
        // Each skipped element must log one info message, matched here in list order. Only entries
        // 3 and 1 remain.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Skipping unreadable history entry: .*quality"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Skipping unreadable history entry: .*not a JSON object"));
        HistoryNotifier& history = m_fixture->loadedHistory();
        QCOMPARE(names(history.state()), (QStringList{"file3.webp", "file1.webp"}));
    }

    void containerGoneBeforeTheReadFinishedIsSafe() {
        m_fixture->plantHistory(storedArray({entry(1)}).dump());
        // The task is kept alive while the container is destroyed, so the read it started is still
        // pending.
        auto adding = m_fixture->history().addItem(entry(2));
        m_fixture.reset();
        QCoreApplication::processEvents();  // the pending read must not resume into freed holders
        QCoreApplication::processEvents();
    }

    void containerGoneWhileTheReadFailsIsSafe() {
        // A directory at the store's file path makes reading it throw.
        QVERIFY(QDir().mkpath(m_fixture->store.filePath()));  // a folder: the read throws
        auto adding = m_fixture->history().addItem(entry(1));
        m_fixture.reset();
        // The failed read comes back from the worker after its holder is gone.
        QThreadPool::globalInstance()->waitForDone();
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    void failedWriteKeepsTheEntryInMemory() {
        testing::FileTree tree;
        // The store path lies below a plain file, so the folders it needs cannot be created and
        // every write fails.
        const QString blocker = tree.file("blocker");
        ProviderContainer container;
        container.overrideProvider(preferenceStoreProvider, [blocker](ProviderContainer&) {
            return std::make_unique<PreferenceStore>(blocker + "/Sablefin/preferences.json");
        });
        HistoryNotifier& history = container.get(historyProvider);
        await(history.addItem(entry(1)));
        // The entry is kept in memory even though it could not be stored, and clearing still works
        // on the in-memory list.
        QCOMPARE(names(history.state()), QStringList{"file1.webp"});
        await(history.clearHistory());
        QVERIFY(history.state().isEmpty());
    }

    void settingsAndHistoryShareTheFileWithoutLosingEachOther() {
        // hasSeenOnboarding is a key written by neither notifier, and it must survive both of
        // their writes.
        m_fixture->store.plant({{"hasSeenOnboarding", true}});
        SettingsNotifier& settings = m_fixture->container.get(settingsProvider);
        HistoryNotifier& history = m_fixture->history();
        // setQuality is not awaited, so QTRY_VERIFY polls until its write has landed.
        settings.setQuality(40);
        await(history.addItem(entry(1)));
        await(settings.loaded());
        QTRY_VERIFY(m_fixture->store.stored().contains("app_settings"));
        const Json file = m_fixture->store.stored();
        QCOMPARE(file["hasSeenOnboarding"].get<bool>(), true);
        // Like the history, app_settings is stored as JSON text.
        QCOMPARE(Json::parse(file["app_settings"].get<std::string>())["quality"].get<int>(), 40);
        QCOMPARE(m_fixture->storedNames(), std::optional(QStringList{"file1.webp"}));
    }

    void statistics_data() {
        QTest::addColumn<QList<qint64>>("originals");
        QTest::addColumn<QList<qint64>>("compressed");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<int>("average");
        QTest::newRow("empty") << QList<qint64>{} << QList<qint64>{} << QList<int>{} << 0 << qint64(0) << 0;
        // Two rows check rounding of the mean percent. (10 + 15) / 2 = 12.5 rounds to 13, and (−10
        // − 15) / 2 = −12.5 rounds to −13, so halves round away from zero. Saved is the sum of
        // original minus compressed, which is negative when files grew.
        QTest::newRow("mean 12.5 rounds up") << QList<qint64>{100, 100} << QList<qint64>{90, 85} << QList<int>{10, 15}
                                             << 2 << qint64(25) << 13;
        QTest::newRow("mean -12.5 rounds down") << QList<qint64>{100, 100} << QList<qint64>{110, 115}
                                                << QList<int>{-10, -15} << 2 << qint64(-25) << -13;
        QTest::newRow("one that grew") << QList<qint64>{1000} << QList<qint64>{1200} << QList<int>{-20} << 1
                                       << qint64(-200) << -20;
    }
    void statistics() {
        QFETCH(QList<qint64>, originals);
        QFETCH(QList<qint64>, compressed);
        QFETCH(QList<int>, percents);
        QFETCH(int, count);
        QFETCH(qint64, saved);
        QFETCH(int, average);
        HistoryNotifier& history = m_fixture->loadedHistory();
        for (qsizetype i = 0; i < originals.size(); ++i) {
            // Row values are paired by index, giving entries file0, file1 and so on.
            await(history.addItem(entry(static_cast<int>(i), originals[i], compressed[i], percents[i])));
        }
        ProviderContainer& container = m_fixture->container;
        QCOMPARE(container.read(totalCompressionsStat), count);
        QCOMPARE(container.read(totalSpaceSavedStat), saved);
        QCOMPARE(container.read(averageSavingsPercent), average);
    }

    void statisticsFollowTheList() {
        ProviderContainer& container = m_fixture->container;
        // The spy is attached before loading. Exactly two changes, one to 1 and one back to 0,
        // means that loading the empty store adds none.
        QSignalSpy spy(&container.get(totalCompressionsStat), &StateHolderBase::changed);
        HistoryNotifier& history = m_fixture->loadedHistory();
        await(history.addItem(entry(1)));
        QCOMPARE(container.read(totalCompressionsStat), 1);
        await(history.clearHistory());
        QCOMPARE(container.read(totalCompressionsStat), 0);
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(HistoryNotifierTest)
#include "HistoryNotifierTest.moc"
