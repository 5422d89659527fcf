/*
 * Checks that CompressionResponse::fromJson reads the engine's JSON report strictly. A report is
 * an object with integer total, success and failed counts and a files array of entry objects. Each
 * entry needs its name and its byte and kilobyte counts, with integers where numbers are expected,
 * and its two flags must be booleans when present and not null. Any break of these rules throws
 * std::invalid_argument, while unknown keys are ignored.
 */
#include "core/engine/CompressionResponse.hpp"

#include <QTest>

#include <stdexcept>

using namespace app;
using Json = nlohmann::json;

namespace {

// A valid entry with every key; the failing rows each change one key of it.
Json fileEntry() {
    return Json::parse(R"({"file":"photo.webp","original_bytes":2048,"compressed_bytes":512,"original_kb":2,
                           "compressed_kb":0,"saved_percent":75,"size_increased":false,"alpha_warning":true})");
}

Json report(Json files) {
    return Json{{"total", 1}, {"success", 1}, {"failed", 0}, {"files", std::move(files)}};
}

}  // namespace

class CompressionResponseTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheFieldsTheAppUses() {
        Json second = fileEntry();
        second["file"] = "sub/other.avif";
        second.erase("size_increased");
        second["alpha_warning"] = nullptr;
        second["extra_key"] = "ignored";
        Json json = report(Json::array({fileEntry(), second}));
        json["success"] = 2;
        json["unknown"] = {1, 2};

        const CompressionResponse response = CompressionResponse::fromJson(json);
        QCOMPARE(response.success, 2);
        QCOMPARE(response.files.size(), 2);
        // The expected values are name, original bytes, compressed bytes, saved percent,
        // size_increased and alpha_warning; the kilobyte counts are required by the rows below but
        // do not appear among these six.
        QCOMPARE(response.files[0], (FileResult{"photo.webp", 2048, 512, 75, false, true}));
        // Absent and null flags read false.
        QCOMPARE(response.files[1], (FileResult{"sub/other.avif", 2048, 512, 75, false, false}));
    }

    void aReportOfNothingWrittenIsRead() {
        // An empty files array is valid, and the counts are not checked against the array length.
        const Json json = Json::parse(R"({"total":1,"success":0,"failed":1,"files":[]})");
        const CompressionResponse response = CompressionResponse::fromJson(json);
        QCOMPARE(response.success, 0);
        QVERIFY(response.files.isEmpty());
    }

    // Each row breaks one rule of the report; every one must make the read fail.
    void badReportsFailToRead_data() {
        QTest::addColumn<QByteArray>("json");
        const auto withFile = [](const char* key, Json value) {
            Json entry = fileEntry();
            if (value.is_discarded()) {
                entry.erase(key);
            } else {
                entry[key] = std::move(value);
            }
            return QByteArray::fromStdString(report(Json::array({entry})).dump());
        };
        const auto withReport = [](const char* key, Json value) {
            Json json = report(Json::array({fileEntry()}));
            if (value.is_discarded()) {
                json.erase(key);
            } else {
                json[key] = std::move(value);
            }
            return QByteArray::fromStdString(json.dump());
        };
        // A discarded value means "remove this key", so absence is tested apart from null.
        const Json missing = Json::value_t::discarded;
        QTest::newRow("no total") << withReport("total", missing);
        QTest::newRow("total null") << withReport("total", nullptr);
        QTest::newRow("failed as text") << withReport("failed", "0");
        // Counts must be JSON integers, so both 1.5 and 1.0 fail.
        QTest::newRow("success with a fraction") << withReport("success", 1.5);
        QTest::newRow("success 1.0") << QByteArray(R"({"total":1,"success":1.0,"failed":0,"files":[]})");
        QTest::newRow("no files") << withReport("files", missing);
        QTest::newRow("files an object") << withReport("files", Json::object());
        QTest::newRow("entry not an object") << withReport("files", Json::array({1}));
        QTest::newRow("no file") << withFile("file", missing);
        QTest::newRow("file a number") << withFile("file", 3);
        QTest::newRow("original_bytes a fraction") << withFile("original_bytes", 10.5);
        QTest::newRow("compressed_bytes null") << withFile("compressed_bytes", nullptr);
        QTest::newRow("no original_kb") << withFile("original_kb", missing);
        QTest::newRow("compressed_kb as text") << withFile("compressed_kb", "1");
        QTest::newRow("saved_percent a boolean") << withFile("saved_percent", true);
        QTest::newRow("size_increased as text") << withFile("size_increased", "false");
        QTest::newRow("alpha_warning a number") << withFile("alpha_warning", 0);
        // A top level that is an array fails as well.
        QTest::newRow("not an object") << QByteArray("[1,2]");
    }
    void badReportsFailToRead() {
        QFETCH(QByteArray, json);
        // Every row must throw invalid_argument specifically; an error of any other kind fails the
        // row.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 CompressionResponse::fromJson(Json::parse(json.toStdString())));
    }
};

QTEST_GUILESS_MAIN(CompressionResponseTest)
#include "CompressionResponseTest.moc"
