/*
 * Checks CompressionHistoryItem's JSON form and the LocalTimestamp text it relies on. Timestamps
 * are built from local wall-clock parts, written as ISO text without a zone, and read back from
 * several ISO variants. Entry reading starts from one valid entry and removes or replaces a single
 * key, so each row shows whether that key alone makes the read throw.
 */
#include "features/history/models/CompressionHistoryItem.hpp"

#include <QTest>

using namespace app;
using Json = nlohmann::ordered_json;

namespace {

// Milliseconds from Qt are scaled by 1000 and the extra micros added. For example, ms 7 and micros
// 450 give a fraction of .007450 seconds.
LocalTimestamp localAt(int year, int month, int day, int h, int m, int s, int ms, int micros = 0) {
    const QDateTime local(QDate(year, month, day), QTime(h, m, s, ms), Qt::LocalTime);
    return LocalTimestamp::fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * 1000 + micros);
}

// Every key here is valid, so an entryReading row can change just one key and the outcome is due
// to that key.
Json validEntry() {
    Json json = Json::object();
    json["fileName"] = "sub/photo.webp";
    json["filePath"] = "/out/sub/photo.webp";
    json["originalSize"] = 2048;
    json["compressedSize"] = 1024;
    json["savedPercent"] = 50;
    json["timestamp"] = "2024-05-01T09:30:15.123";
    json["preset"] = "balanced";
    json["quality"] = 70;
    return json;
}

}  // namespace

class CompressionHistoryItemTest : public QObject {
    Q_OBJECT

private slots:
    void storedFormKeepsFieldOrderAndLocalTime() {
        CompressionHistoryItem item;
        item.fileName = "photo.png";
        item.filePath = "/out/photo.png";
        // The exact text below checks that this size is written in full, as a 64-bit integer.
        item.originalSize = 5000000000;  // beyond 32 bits
        item.compressedSize = 4000;
        // A negative saved percent, for a file that grew, is written as it is.
        item.savedPercent = -3;
        item.timestamp = localAt(2024, 5, 1, 9, 30, 15, 123);
        item.preset = "web";
        item.quality = 60;
        // The expected text has no zone suffix, so the timestamp is written in local time.
        QCOMPARE(QString::fromStdString(item.toJson().dump()),
                 QStringLiteral(R"({"fileName":"photo.png","filePath":"/out/photo.png","originalSize":5000000000,)"
                                R"("compressedSize":4000,"savedPercent":-3,"timestamp":"2024-05-01T09:30:15.123",)"
                                R"("preset":"web","quality":60})"));
        QCOMPARE(CompressionHistoryItem::fromJson(item.toJson()), item);
    }

    void timestampText_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        // The fraction has three digits when there are no extra microseconds and six when there
        // are, even if the milliseconds are zero.
        QTest::newRow("whole second") << 0 << 0 << "2023-12-31T23:59:05.000";
        QTest::newRow("milliseconds") << 120 << 0 << "2023-12-31T23:59:05.120";
        QTest::newRow("microseconds") << 7 << 450 << "2023-12-31T23:59:05.007450";
        QTest::newRow("microseconds only") << 0 << 1 << "2023-12-31T23:59:05.000001";
    }
    void timestampText() {
        QFETCH(int, ms);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        const LocalTimestamp stamp = localAt(2023, 12, 31, 23, 59, 5, ms, micros);
        QCOMPARE(stamp.toIsoString(), expected);
        // Parsing the written text must give back the same stamp, microseconds included.
        QCOMPARE(LocalTimestamp::parseIso(expected), std::optional(stamp));
    }

    void readsIsoTextOfOtherForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expectedMicros");
        // Both helpers give expected microseconds since the epoch: rows with Z or an offset are
        // compared against a UTC instant, and the others against local time.
        const auto utc = [](int h, int m, int s, int ms) {
            return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch() * 1000;
        };
        const auto local = [](int h, int m, int s) {
            return QDateTime(QDate(2024, 5, 1), QTime(h, m, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
        };
        QTest::newRow("space instead of T") << "2024-05-01 09:30:15" << local(9, 30, 15);
        QTest::newRow("no seconds") << "2024-05-01T09:30" << local(9, 30, 0);
        QTest::newRow("date only") << "2024-05-01" << local(0, 0, 0);
        QTest::newRow("UTC") << "2024-05-01T07:30:15.5Z" << utc(7, 30, 15, 500);
        // 09:30:15 at +02:00 is 07:30:15 UTC.
        QTest::newRow("offset") << "2024-05-01T09:30:15+02:00" << utc(7, 30, 15, 0);
        // A seven-digit fraction is cut to six digits, not rounded: .1234567 gives 123456
        // microseconds.
        QTest::newRow("long fraction") << "2024-05-01T09:30:15.1234567" << local(9, 30, 15) + 123456;
    }
    void readsIsoTextOfOtherForms() {
        QFETCH(QString, text);
        QFETCH(qint64, expectedMicros);
        const auto stamp = LocalTimestamp::parseIso(text);
        QVERIFY(stamp);
        QCOMPARE(stamp->microsecondsSinceEpoch(), expectedMicros);
    }

    void entryReading_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");  // JSON text; empty removes the key
        QTest::addColumn<bool>("readable");
        // filePath may be absent or null, and then reads as an empty QString; quality and fileName
        // must be present.
        QTest::newRow("filePath absent") << "filePath" << QByteArray() << true;
        QTest::newRow("filePath null") << "filePath" << QByteArray("null") << true;
        QTest::newRow("filePath a number") << "filePath" << QByteArray("3") << false;
        QTest::newRow("quality absent") << "quality" << QByteArray() << false;
        // Quality must be a JSON integer, so 70.0 fails.
        QTest::newRow("quality 70.0") << "quality" << QByteArray("70.0") << false;
        QTest::newRow("quality null") << "quality" << QByteArray("null") << false;
        QTest::newRow("fileName absent") << "fileName" << QByteArray() << false;
        QTest::newRow("originalSize a text") << "originalSize" << QByteArray("\"2048\"") << false;
        QTest::newRow("savedPercent negative") << "savedPercent" << QByteArray("-20") << true;
        QTest::newRow("timestamp not a date") << "timestamp" << QByteArray("\"yesterday\"") << false;
        // A well-formed date with month 13 is refused, so the date parts are validated and not
        // only matched against a pattern.
        QTest::newRow("timestamp month 13") << "timestamp" << QByteArray("\"2024-13-01T00:00:00\"") << false;
        // A number of seconds is not taken as a timestamp; only ISO text is read.
        QTest::newRow("timestamp a number") << "timestamp" << QByteArray("1714555815") << false;
        QTest::newRow("preset a number") << "preset" << QByteArray("1") << false;
    }
    void entryReading() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, readable);
        Json json = validEntry();
        // An empty value removes the key entirely, which is tested apart from the rows that set it
        // to null.
        if (value.isEmpty()) {
            json.erase(key.toStdString());
        } else {
            json[key.toStdString()] = Json::parse(value.toStdString());
        }
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompressionHistoryItem::fromJson(json));
            return;
        }
        const CompressionHistoryItem item = CompressionHistoryItem::fromJson(json);
        // After a successful read the untouched fileName must come through, and for filePath rows
        // the path must be empty.
        QCOMPARE(item.fileName, QStringLiteral("sub/photo.webp"));
        if (key == "filePath") {
            QCOMPARE(item.filePath, QString());
        }
    }

    void entryThatIsNotAnObjectIsRefused() {
        // Input that is not an object throws the same invalid_argument as a bad field.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompressionHistoryItem::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompressionHistoryItem::fromJson(Json("photo.png")));
    }
};

QTEST_GUILESS_MAIN(CompressionHistoryItemTest)
#include "CompressionHistoryItemTest.moc"
