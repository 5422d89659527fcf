/*
 * Qt Test cases for the compression channel. They drive CompressionHandler through a Messenger
 * with the "compress" call and check both the reply and the files on disk. init gives every test a
 * fresh temporary folder, messenger and handler, and cleanup tears them down in reverse order.
 * Replies are JSON text; fileEntry accepts only a one-file success report, so an error or a
 * failure report shows up as an empty object. Written outputs are checked by independent means
 * from the support fixtures (sniffKind, heifSummary, qtImageSize), not through the handler's own
 * codecs.
 */
#include "CompressionHandler.hpp"
#include "support/ChannelCall.hpp"
#include "support/Fixtures.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodReply;
using host::CompressionHandler;
using host::ImageKind;
using namespace host::testing;

// ImageKind is registered so it can be a column of test data and be read back with QFETCH.
Q_DECLARE_METATYPE(ImageKind)

namespace {

// The reply's file entry, or an empty object when the reply is not a one-file report.
QJsonObject fileEntry(const MethodReply& reply) {
    // getIf gives null when the reply holds something other than text, such as an error.
    const std::string* text = reply.value().getIf<std::string>();
    if (text == nullptr) {
        return {};
    }
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    // Requires exactly total 1, success 1, failed 0 and one file; any other report gives an empty
    // object.
    if (report.value("total").toInt() != 1 || report.value("success").toInt() != 1 ||
        report.value("failed").toInt() != 0 || report.value("files").toArray().size() != 1) {
        return {};
    }
    return report.value("files").toArray().first().toObject();
}

// Builds the four keys the handler reads, with quality as an int.
EncodableMap arguments(const QString& input, const QString& output, int quality, const QString& format) {
    return {{"inputPath", input.toStdString()},
            {"outputPath", output.toStdString()},
            {"quality", quality},
            {"format", format.toStdString()}};
}

// Calls that must be refused: a key missing, or holding a value of another type.
const std::vector<std::pair<const char*, EncodableMap>>& badArguments() {
    // Built once on first use. Each row copies `full` and then removes or retypes one key, so
    // every row differs from a valid call in exactly one way.
    static const std::vector<std::pair<const char*, EncodableMap>> rows = [] {
        // "never-made" is relative. The test makes the temporary folder the current folder, so a
        // call accepted by mistake would create it where the test looks.
        const EncodableMap full{{"inputPath", "in.png"}, {"outputPath", "never-made"}, {"quality", 80}, {"format", "png"}};
        const auto without = [&](const std::string& key) {
            EncodableMap args = full;
            args.erase(key);
            return args;
        };
        const auto with = [&](const std::string& key, EncodableValue value) {
            EncodableMap args = full;
            args[key] = std::move(value);
            return args;
        };
        return std::vector<std::pair<const char*, EncodableMap>>{
            {"no arguments", EncodableMap{}},
            {"no inputPath", without("inputPath")},
            {"no outputPath", without("outputPath")},
            {"no quality", without("quality")},
            {"no format", without("format")},
            {"quality as text", with("quality", "80")},
            {"quality as double", with("quality", 80.0)},
            {"quality as bool", with("quality", true)},
            {"inputPath as integer", with("inputPath", 7)},
            {"format as null", with("format", EncodableValue{})},
            {"outputPath as list", with("outputPath", embedding::EncodableList{"a"})},
        };
    }();
    return rows;
}

}  // namespace

class CompressionChannelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // cleanup resets the handler before the messenger and removes the folder last.
    std::unique_ptr<embedding::Messenger> m_messenger;
    std::unique_ptr<CompressionHandler> m_handler;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString fixture(const QString& name, const QByteArray& bytes) const {
        const QString file = path(name);
        // Makes the parent folders, so names such as "in/photo.heic" work.
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeAll(file, bytes);
        return file;
    }
    MethodReply compress(EncodableMap args) {
        return call(*m_messenger, CompressionHandler::kChannel, "compress", std::move(args));
    }
    MethodReply compress(const QString& input, const QString& output, int quality, const QString& format) {
        return compress(arguments(input, output, quality, format));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_messenger = std::make_unique<embedding::Messenger>();
        m_handler = std::make_unique<CompressionHandler>();
        // Registers the handler on the messenger's compression channel before each test.
        host::openCompressionChannel(*m_messenger, *m_handler);
    }
    void cleanup() {
        m_handler.reset();
        m_messenger.reset();
        m_dir.reset();
    }

    void badArgumentsAreRefusedBeforeTouchingTheDisk_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < badArguments().size(); ++i) {
            // Each row carries its index into badArguments, so the test fetches the same map.
            QTest::newRow(badArguments()[i].first) << static_cast<int>(i);
        }
    }
    void badArgumentsAreRefusedBeforeTouchingTheDisk() {
        QFETCH(int, row);
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const MethodReply reply = compress(badArguments()[static_cast<std::size_t>(row)].second);
        QVERIFY(reply.isError());
        QCOMPARE(reply.errorCode(), std::string("INVALID_ARGS"));
        // A missing key and a wrong type get the same code and message, with null details.
        QCOMPARE(reply.errorMessage(), std::string("Missing required arguments"));
        QVERIFY(reply.errorDetails().isNull());
        QVERIFY(!QFileInfo::exists(path("never-made")));
    }

    // Format names ignore case. jpg and JPG both write .jpeg, while auto, gif and an empty name
    // fall back to PNG.
    void everyFormatWritesItsKindUnderItsExtension_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<ImageKind>("kind");
        QTest::newRow("jpeg") << "jpeg" << "photo.jpeg" << ImageKind::Jpeg;
        QTest::newRow("jpg is named jpeg") << "jpg" << "photo.jpeg" << ImageKind::Jpeg;
        QTest::newRow("JPG in capitals") << "JPG" << "photo.jpeg" << ImageKind::Jpeg;
        QTest::newRow("webp") << "webp" << "photo.webp" << ImageKind::Webp;
        QTest::newRow("WebP") << "WebP" << "photo.webp" << ImageKind::Webp;
        QTest::newRow("avif") << "avif" << "photo.avif" << ImageKind::Avif;
        QTest::newRow("heic") << "heic" << "photo.heic" << ImageKind::Heic;
        QTest::newRow("HEIC") << "HEIC" << "photo.heic" << ImageKind::Heic;
        QTest::newRow("png") << "png" << "photo.png" << ImageKind::Png;
        QTest::newRow("auto is png") << "auto" << "photo.png" << ImageKind::Png;
        QTest::newRow("gif is png") << "gif" << "photo.png" << ImageKind::Png;
        QTest::newRow("empty is png") << "" << "photo.png" << ImageKind::Png;
    }
    void everyFormatWritesItsKindUnderItsExtension() {
        QFETCH(QString, format);
        QFETCH(QString, fileName);
        QFETCH(ImageKind, kind);
        // A HEIC photo, as App sends them; the output is read back by independent means.
        const QImage picture = detailedImage(64, 48);
        const QString input = fixture("in/photo.heic", heifEncoded(picture, false, 90));
        const MethodReply reply = compress(input, path("out"), 80, format);
        const QJsonObject entry = fileEntry(reply);
        QCOMPARE(entry.value("file").toString(), fileName);
        const QByteArray written = readAll(path("out/") + fileName);
        QCOMPARE(sniffKind(written), kind);
        // HEIF kinds are measured with heifSummary and the others with Qt.
        const QSize size = kind == ImageKind::Heic || kind == ImageKind::Avif ? heifSummary(written).primarySize
                                                                              : qtImageSize(written);
        QCOMPARE(size, picture.size());
        // Exactly one file, hidden files included, so no temporary file is left behind.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        // compressed_bytes must equal the size of the written file, and original_bytes the size of
        // the input.
        QCOMPARE(entry.value("compressed_bytes").toInteger(), written.size());
        QCOMPARE(entry.value("original_bytes").toInteger(), QFileInfo(input).size());
    }

    void theReportIsCompactWithEveryKey() {
        const QString input = fixture("photo.png", qtEncoded(detailedImage(300, 200), "png"));
        const MethodReply reply = compress(input, path("out"), 60, "jpeg");
        QVERIFY(reply.isSuccess());
        const QString text = QString::fromStdString(*reply.value().getIf<std::string>());
        // Compact JSON: no blanks or line breaks anywhere in the reply.
        QVERIFY2(!text.contains(' ') && !text.contains('\n'), qPrintable(text));
        const QJsonObject entry = fileEntry(reply);
        // QJsonObject lists its keys sorted, so the expected list is alphabetical; this checks the
        // set of keys, not their order in the text.
        QCOMPARE(entry.keys(), (QStringList{"alpha_warning", "compressed_bytes", "compressed_kb", "file",
                                           "original_bytes", "original_kb", "saved_percent", "size_increased"}));
        const qint64 original = entry.value("original_bytes").toInteger();
        const qint64 compressed = entry.value("compressed_bytes").toInteger();
        QVERIFY(compressed < original);
        // The KB figures and saved_percent use integer division, so they are truncated.
        QCOMPARE(entry.value("original_kb").toInteger(), original / 1024);
        QCOMPARE(entry.value("compressed_kb").toInteger(), compressed / 1024);
        QCOMPARE(entry.value("saved_percent").toInteger(), (original - compressed) * 100 / original);
        QCOMPARE(entry.value("size_increased").toBool(true), false);
        QCOMPARE(entry.value("alpha_warning").toBool(true), false);
    }

    // sameAs is a quality that must give identical bytes; differentFrom must give other bytes, and
    // -1 skips that check. For example, JPEG at 0 is clamped like 1 and must differ from 2.
    void qualityIsClampedBeforeTheEncoder_data() {
        // Encoders are deterministic: equal bytes mean the same quality reached them.
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("sameAs");
        QTest::addColumn<int>("differentFrom");
        QTest::newRow("jpeg 0 is 1") << "jpeg" << 0 << 1 << 2;
        QTest::newRow("jpeg -5 is 1") << "jpeg" << -5 << 1 << 2;
        QTest::newRow("jpeg 150 is 100") << "jpeg" << 150 << 100 << 99;
        QTest::newRow("webp 0 is 1") << "webp" << 0 << 1 << 50;
        QTest::newRow("webp 150 is 100") << "webp" << 150 << 100 << 99;
        // For PNG, qualities 1 and 100 give the same bytes because the quality is not used.
        QTest::newRow("png takes no quality") << "png" << 1 << 100 << -1;
    }
    void qualityIsClampedBeforeTheEncoder() {
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(int, sameAs);
        QFETCH(int, differentFrom);
        const QString input = fixture("photo.png", qtEncoded(detailedImage(120, 90), "png"));
        const auto outputAt = [&](int q) {
            // Each quality writes into its own folder, so the outputs do not overwrite each other.
            const QString folder = path(QStringLiteral("q%1").arg(q));
            const QJsonObject entry = fileEntry(compress(input, folder, q, format));
            return readAll(folder + '/' + entry.value("file").toString());
        };
        const QByteArray output = outputAt(quality);
        QVERIFY(!output.isEmpty());
        QCOMPARE(output, outputAt(sameAs));
        if (differentFrom >= 0) {
            QVERIFY(output != outputAt(differentFrom));
        }
        // For example, 150 gives 1.0, while 0 and -5 give 0.01.
        QCOMPARE(CompressionHandler::clampedQuality(quality), std::clamp(quality / 100.0, 0.01, 1.0));
    }

    // Only the last extension is replaced with the format's; a name that starts with a dot keeps
    // the whole name.
    void theOutputIsNamedAfterTheInput_data() {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("outputName");
        QTest::newRow("photo.heic as jpeg") << "photo.heic" << "jpeg" << "photo.jpeg";
        QTest::newRow("only the last extension goes") << "a.b.heic" << "jpeg" << "a.b.jpeg";
        QTest::newRow("no extension") << "photo" << "webp" << "photo.webp";
        QTest::newRow("a leading dot is no extension") << ".photo" << "png" << ".photo.png";
        QTest::newRow("blanks and non-ASCII") << "Été à la plage.heic" << "avif" << "Été à la plage.avif";
    }
    void theOutputIsNamedAfterTheInput() {
        QFETCH(QString, inputName);
        QFETCH(QString, format);
        QFETCH(QString, outputName);
        const QString input = fixture("in/" + inputName, heifEncoded(detailedImage(32, 32), false, 80));
        const QJsonObject entry = fileEntry(compress(input, path("out"), 80, format));
        QCOMPARE(entry.value("file").toString(), outputName);
        QVERIFY(QFileInfo::exists(path("out/") + outputName));
    }

    // Same kind and larger: the input's bytes are copied, saved_percent is 0 and size_increased is
    // false.
    void aLargerOutputOfTheInputsKindGivesWayToTheInput() {
        // A rough JPEG asked for at full quality grows; the input's bytes are kept instead.
        const QByteArray original = qtEncoded(detailedImage(200, 150), "jpeg", 5);
        const QString input = fixture("in/photo.jpg", original);
        const QJsonObject entry = fileEntry(compress(input, path("out"), 100, "jpeg"));
        QCOMPARE(readAll(path("out/photo.jpeg")), original);
        QCOMPARE(entry.value("compressed_bytes").toInteger(), original.size());
        QCOMPARE(entry.value("original_bytes").toInteger(), original.size());
        QCOMPARE(entry.value("saved_percent").toInteger(), 0);
        QCOMPARE(entry.value("size_increased").toBool(true), false);
    }

    // A different kind cannot fall back to the input, so the larger file stays, size_increased is
    // true, and saved_percent is 0 rather than negative.
    void aLargerOutputOfAnotherKindIsKeptAndReported() {
        // A small HEIC asked for as JPEG: the name promises JPEG, so JPEG it stays.
        const QByteArray original = heifEncoded(detailedImage(200, 150), false, 10);
        const QString input = fixture("in/photo.heic", original);
        const QJsonObject entry = fileEntry(compress(input, path("out"), 100, "jpeg"));
        const QByteArray written = readAll(path("out/photo.jpeg"));
        QCOMPARE(sniffKind(written), ImageKind::Jpeg);
        QVERIFY(written.size() > original.size());
        QCOMPARE(entry.value("compressed_bytes").toInteger(), written.size());
        QCOMPARE(entry.value("saved_percent").toInteger(), 0);
        QCOMPARE(entry.value("size_increased").toBool(false), true);
    }

    // Equal sizes give 0 % saved and do not count as an increase.
    void anOutputOfTheSameSizeIsKept() {
        // Qt writes the same PNG again for the PNG it wrote.
        const QByteArray original = qtEncoded(detailedImage(50, 40), "png");
        const QString input = fixture("in/photo.png", original);
        const QJsonObject entry = fileEntry(compress(input, path("out"), 80, "png"));
        QCOMPARE(readAll(path("out/photo.png")).size(), original.size());
        QCOMPARE(entry.value("compressed_bytes").toInteger(), original.size());
        QCOMPARE(entry.value("saved_percent").toInteger(), 0);
        QCOMPARE(entry.value("size_increased").toBool(true), false);
    }

    // For n = 100 bytes, for example, the input is 301 bytes and (301 − 100) × 100 / 301 = 20100 /
    // 301 = 66. The trailing zero bytes do not stop Qt from reading the PNG.
    void savedPercentIsTruncated() {
        // Padding after the end chunk makes the input 3n + 1 bytes for an output of n:
        // 66.67 % saved, reported as 66 (rounding would say 67), both sizes below 1 KB.
        const QByteArray png = qtEncoded(detailedImage(6, 6), "png");
        QVERIFY(png.size() * 3 + 1 < 1024);
        const QString input = fixture("in/photo.png", png + QByteArray(png.size() * 2 + 1, '\0'));
        const QJsonObject entry = fileEntry(compress(input, path("out"), 80, "png"));
        QCOMPARE(entry.value("compressed_bytes").toInteger(), png.size());
        QCOMPARE(entry.value("original_bytes").toInteger(), png.size() * 3 + 1);
        QCOMPARE(entry.value("saved_percent").toInteger(), 66);
        QCOMPARE(entry.value("original_kb").toInteger(), 0);
        QCOMPARE(entry.value("compressed_kb").toInteger(), 0);
    }

    // The output folder is made before decoding and stays behind, empty, after the failure; the
    // details carry the input path.
    void aMissingDeepFolderIsMadeFirstAndKeptAfterADecodeFailure() {
        const QString input = fixture("in/photo.heic", "not an image at all");
        const QString output = path("out/a/b/c");
        const MethodReply reply = compress(input, output, 80, "jpeg");
        QVERIFY(reply.isError());
        QCOMPARE(reply.errorCode(), std::string("DECODE_ERROR"));
        QCOMPARE(reply.errorMessage(), std::string("Could not decode input image"));
        QCOMPARE(reply.errorDetails(), EncodableValue(input.toStdString()));
        QVERIFY(QFileInfo(output).isDir());
        QVERIFY(QDir(output).isEmpty());
    }

    void undecodableInputsAreDecodeErrors_data() {
        QTest::addColumn<QByteArray>("bytes");
        // An empty row means no file is written at all, so the input path is missing.
        QTest::newRow("missing file") << QByteArray();
        // Only the first 200 bytes of a valid HEIC are kept.
        QTest::newRow("truncated HEIC") << heifEncoded(detailedImage(64, 64), false, 80).left(200);
        // 20000 × 20000 RGBA needs 1.5 GiB: refused from the header, before any allocation.
        QTest::newRow("above the decoding limit") << pngHeaderOnly(20000, 20000);
    }
    void undecodableInputsAreDecodeErrors() {
        QFETCH(QByteArray, bytes);
        const QString input = bytes.isEmpty() ? path("absent.png") : fixture("in/photo.png", bytes);
        const MethodReply reply = compress(input, path("out"), 80, "png");
        QCOMPARE(reply.errorCode(), std::string("DECODE_ERROR"));
        QVERIFY(QDir(path("out")).isEmpty());
    }

    // A file that sits where a folder must go makes folder creation fail; the details must be a
    // non-empty text.
    void anOutputFolderThatCannotBeMadeIsAnIoError() {
        const QString blocker = fixture("blocker", "a file where a folder should be");
        const QString input = fixture("photo.png", qtEncoded(detailedImage(8, 8), "png"));
        const MethodReply reply = compress(input, blocker + "/out", 80, "png");
        QCOMPARE(reply.errorCode(), std::string("IO_ERROR"));
        QCOMPARE(reply.errorMessage(), std::string("Cannot create output directory"));
        const std::string* details = reply.errorDetails().getIf<std::string>();
        QVERIFY(details != nullptr && !details->empty());
    }

    void aFileThatCannotBeWrittenGivesTheFailureReport() {
        const QString input = fixture("photo.png", qtEncoded(detailedImage(8, 8), "png"));
        // A folder in place of the output file makes the write fail, yet the reply is a success
        // carrying the fixed 52-character failure report.
        QVERIFY(QDir().mkpath(path("out/photo.jpeg")));  // a folder in the output's place
        const MethodReply reply = compress(input, path("out"), 80, "jpeg");
        QVERIFY(reply.isSuccess());
        QCOMPARE(*reply.value().getIf<std::string>(), std::string(CompressionHandler::kFailureReport));
        QCOMPARE(CompressionHandler::kFailureReport.size(), std::size_t{52});
    }

    // The output folder is the input's folder and the name comes out the same, so the output path
    // is the input itself.
    void anOutputThatIsTheInputLeavesItIntact_data() {
        QTest::addColumn<int>("inputQuality");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("reported");
        // Larger at 100: the input is kept as it is, and that is the answer.
        QTest::newRow("output larger") << 5 << 100 << true;
        // Smaller at 10: writing it would replace the input, so nothing is written.
        QTest::newRow("output smaller") << 95 << 10 << false;
    }
    void anOutputThatIsTheInputLeavesItIntact() {
        QFETCH(int, inputQuality);
        QFETCH(int, quality);
        QFETCH(bool, reported);
        const QByteArray original = qtEncoded(detailedImage(160, 120), "jpeg", inputQuality);
        const QString input = fixture("photos/photo.jpeg", original);
        const MethodReply reply = compress(input, path("photos"), quality, "jpeg");
        QVERIFY(reply.isSuccess());
        // In both rows the input bytes are unchanged and it remains the only file there.
        QCOMPARE(readAll(input), original);
        QCOMPARE(QDir(path("photos")).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpeg"});
        const QJsonObject entry = fileEntry(reply);
        QCOMPARE(!entry.isEmpty(), reported);
        if (reported) {
            QCOMPARE(entry.value("compressed_bytes").toInteger(), original.size());
        } else {
            QCOMPARE(*reply.value().getIf<std::string>(), std::string(CompressionHandler::kFailureReport));
        }
    }

    // A 40×20 picture must come out 20×40, so each stored orientation here is a quarter turn.
    void storedOrientationIsApplied_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QImage wide = detailedImage(40, 20);
        QTest::newRow("JPEG with EXIF rotation") << "photo.jpg" << withExifOrientation(qtEncoded(wide, "jpeg", 90), 6);
        QTest::newRow("HEIC with irot") << "photo.heic" << heifEncoded(wide, false, 90, 6);
        QTest::newRow("AVIF with irot") << "photo.avif" << heifEncoded(wide, true, 90, 8);
    }
    void storedOrientationIsApplied() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString input = fixture("in/" + name, bytes);
        const QJsonObject entry = fileEntry(compress(input, path("out"), 80, "png"));
        QCOMPARE(qtImageSize(readAll(path("out/") + entry.value("file").toString())), QSize(20, 40));
    }

    void onlyTheFirstImageIsWritten() {
        // A HEIC with a second 16×16 image. The output must hold only the 48×32 primary image.
        const QByteArray twoImages = heifEncoded(detailedImage(48, 32), false, 80, 1, detailedImage(16, 16));
        QCOMPARE(heifSummary(twoImages).images, 2);
        const QString input = fixture("in/burst.heic", twoImages);
        const QJsonObject entry = fileEntry(compress(input, path("out"), 80, "heic"));
        const HeifSummary written = heifSummary(readAll(path("out/") + entry.value("file").toString()));
        QCOMPARE(written.images, 1);
        QCOMPARE(written.primarySize, QSize(48, 32));
    }

    // Three calls are sent at once. They must be answered later, once each, on the calling thread,
    // into one folder under distinct names.
    void callsAtOnceAreAnsweredOnceEachOnTheMainThread() {
        const QString first = fixture("a/one.png", qtEncoded(detailedImage(400, 300), "png"));
        const QString second = fixture("b/two.heic", heifEncoded(detailedImage(300, 200), false, 80));
        Answer answers[3];
        send(*m_messenger, CompressionHandler::kChannel, "compress", arguments(first, path("out"), 70, "heic"),
             answers[0]);
        send(*m_messenger, CompressionHandler::kChannel, "compress", arguments(second, path("out"), 70, "webp"),
             answers[1]);
        send(*m_messenger, CompressionHandler::kChannel, "compress", arguments(first, path("out"), 70, "jpeg"),
             answers[2]);
        // None is answered inside the call: the work is elsewhere.
        QCOMPARE(answers[0].replies + answers[1].replies + answers[2].replies, 0);
        // serveUntil runs events until all three have replied. The extra processEvents lets any
        // duplicate reply arrive before the counts are checked.
        QVERIFY(serveUntil([&] { return answers[0].replies && answers[1].replies && answers[2].replies; }));
        QCoreApplication::processEvents();
        const QStringList expected{"one.heic", "two.webp", "one.jpeg"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(answers[i].replies, 1);
            QVERIFY(answers[i].onCallingThread);
            QCOMPARE(fileEntry(*answers[i].reply).value("file").toString(), expected[i]);
        }
        // The handler's pool has at least the minimum number of threads.
        QVERIFY(m_handler->maxThreadCount() >= CompressionHandler::kMinimumThreads);
    }

    // Names are matched exactly, so "Compress" is not implemented either.
    void otherMethodsAreNotImplemented_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("another name") << "decompress";
        QTest::newRow("compress in capitals") << "Compress";
    }
    void otherMethodsAreNotImplemented() {
        QFETCH(QString, method);
        const QString input = fixture("photo.png", qtEncoded(detailedImage(8, 8), "png"));
        const MethodReply reply = call(*m_messenger, CompressionHandler::kChannel, method.toStdString(),
                                       arguments(input, path("out"), 80, "png"));
        QVERIFY(reply.isNotImplemented());
        // Nothing is written and the output folder is not even made, so the arguments are never
        // acted on.
        QVERIFY(!QFileInfo::exists(path("out")));
    }
};

// Runs under a QCoreApplication, with no GUI. The moc include is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(CompressionChannelTest)
#include "CompressionChannelTest.moc"
