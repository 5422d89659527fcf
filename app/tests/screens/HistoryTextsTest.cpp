/*
 * Checks the pure text helpers behind history rows and headers, with one data-driven pair of slots
 * per helper. Each _data slot lists inputs with the exact expected string, and its partner feeds
 * them to one historytexts function. No widget is built, so the run uses a GUI-less main.
 */
#include "features/history/screens/HistoryTexts.hpp"

#include <QLocale>
#include <QTest>

using namespace app;

class HistoryTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Only a count of exactly one takes the singular; zero uses the plural like every other count.
    void countHeaderIsSingularForOneOnly_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0 items";
        QTest::newRow("one") << 1 << "1 item";
        QTest::newRow("two") << 2 << "2 items";
        QTest::newRow("full") << 100 << "100 items";
    }
    void countHeaderIsSingularForOneOnly() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(historytexts::countHeader(count), text);
    }

    void sizeLineShowsBothSizesPresetAndQuality_data() {
        QTest::addColumn<qint64>("original");
        QTest::addColumn<qint64>("compressed");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("text");
        // 1258291 / 1048576 ≈ 1.2 gives "1.2 MB", and 317850 / 1024 ≈ 310.4 gives "310.4 KB". The
        // line joins both sizes, the preset, and "Q" followed by the quality.
        QTest::newRow("megabytes to kilobytes") << qint64(1258291) << qint64(317850) << "balanced" << 70
                                                << "1.2 MB → 310.4 KB • balanced • Q70";
        // 1023 is the largest size kept in bytes; 1024 switches to "1.0 KB".
        QTest::newRow("1023 stays bytes") << qint64(2000) << qint64(1023) << "web" << 30
                                          << "2.0 KB → 1023 B • web • Q30";
        QTest::newRow("1024 is one kilobyte") << qint64(4096) << qint64(1024) << "max" << 80
                                              << "4.0 KB → 1.0 KB • max • Q80";
        // Unlike the chip, this line does move up to megabytes: 5242880 bytes read "5.0 MB".
        QTest::newRow("5 MiB is megabytes on this line") << qint64(10485760) << qint64(5242880) << "balanced" << 50
                                                         << "10.0 MB → 5.0 MB • balanced • Q50";
        // An unknown preset passes through verbatim, and a compressed size larger than the
        // original is shown as is.
        QTest::newRow("preset as stored, not relabelled") << qint64(10) << qint64(20) << "ultra" << 85
                                                          << "10 B → 20 B • ultra • Q85";
    }
    void sizeLineShowsBothSizesPresetAndQuality() {
        QFETCH(qint64, original);
        QFETCH(qint64, compressed);
        QFETCH(QString, preset);
        QFETCH(int, quality);
        QFETCH(QString, text);
        CompressionHistoryItem item;
        item.originalSize = original;
        item.compressedSize = compressed;
        item.preset = preset;
        item.quality = quality;
        QCOMPARE(historytexts::sizeLine(item), text);
    }

    void dateLineIsUsEnglishWhateverTheSystemLocale_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // Seconds and milliseconds are dropped and the hour has no leading zero. Hour 0 reads as
        // 12 AM and hour 12 as 12 PM.
        QTest::newRow("evening, one-digit hour and day")
            << QDateTime(QDate(2026, 3, 5), QTime(21, 7, 9)) << "Mar 5, 2026 • 9:07 PM";
        QTest::newRow("just after midnight is 12 AM") << QDateTime(QDate(2025, 12, 31), QTime(0, 30))
                                                      << "Dec 31, 2025 • 12:30 AM";
        QTest::newRow("noon is 12 PM") << QDateTime(QDate(2026, 9, 14), QTime(12, 0)) << "Sep 14, 2026 • 12:00 PM";
        QTest::newRow("morning") << QDateTime(QDate(2026, 5, 1), QTime(9, 30, 0, 123)) << "May 1, 2026 • 9:30 AM";
    }
    void dateLineIsUsEnglishWhateverTheSystemLocale() {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        const QLocale before;
        // The default locale is switched to German to prove the line ignores it. It is restored
        // before the compare, so a failing row cannot leave it changed for later rows.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString shown = historytexts::dateLine(LocalTimestamp::fromDateTime(when));
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }

    void formatLabelIsTheUpperCaseEnding_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("jpg") << "/out/photo.jpg" << "JPG";
        // Only the text after the last dot counts, upper-cased. A path with no dot, or an empty
        // path, gives an empty label.
        QTest::newRow("webp") << "/out/photo.png.webp" << "WEBP";
        QTest::newRow("mixed case") << "/out/Shot.Avif" << "AVIF";
        QTest::newRow("empty path") << "" << "";
        QTest::newRow("no dot") << "/out/README" << "";
    }
    void formatLabelIsTheUpperCaseEnding() {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(historytexts::formatLabel(path), label);
    }

    void savingsChipSignIsPlusWhenTheOutputGrew_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grew");
        // The stored percent is a saving, so the sign flips: −12 reads "+12%" and counts as
        // growth, 45 reads "-45%", and 0 stays unsigned and is not growth.
        QTest::newRow("grew") << -12 << "+12%" << true;
        QTest::newRow("unchanged") << 0 << "0%" << false;
        QTest::newRow("saved") << 45 << "-45%" << false;
        // The lowest int has no positive int counterpart, so the expected "+2147483648%" needs the
        // magnitude formed without int overflow.
        QTest::newRow("hand-edited extreme") << std::numeric_limits<int>::min() << "+2147483648%" << true;
    }
    void savingsChipSignIsPlusWhenTheOutputGrew() {
        QFETCH(int, percent);
        QFETCH(QString, text);
        QFETCH(bool, grew);
        QCOMPARE(historytexts::savingsPercentText(percent), text);
        QCOMPARE(historytexts::savingsGrew(percent), grew);
    }

    void chipSizeIsBytesOrKilobytesNeverMegabytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // 1075 / 1024 ≈ 1.0498 rounds to 1.0, while 1076 / 1024 ≈ 1.0508 rounds to 1.1.
        QTest::newRow("rounds to the nearest tenth") << qint64(1075) << "1.0 KB";
        QTest::newRow("past the half tenth rounds up") << qint64(1076) << "1.1 KB";
        // 1048575 / 1024 ≈ 1023.999 rounds up to "1024.0 KB". The chip stays in kilobytes rather
        // than switching to megabytes.
        QTest::newRow("just under a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("5 MiB") << qint64(5242880) << "5120.0 KB";
    }
    void chipSizeIsBytesOrKilobytesNeverMegabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(historytexts::chipSizeText(bytes), text);
    }
};

QTEST_GUILESS_MAIN(HistoryTextsTest)
#include "HistoryTextsTest.moc"
