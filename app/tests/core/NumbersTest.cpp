/*
 * Checks three numeric helpers with data-driven rows: rounding a double to an int with halves
 * going away from zero and huge values clamped, the percentage saved between two sizes, and the
 * text shown for a byte count. Each `_data` slot lists input and expected output, and the matching
 * slot fetches one row and compares.
 */
#include "core/util/Numbers.hpp"

#include <QTest>

#include <limits>

using namespace app;

class NumbersTest : public QObject {
    Q_OBJECT

private slots:
    void roundsHalvesAwayFromZero_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("12.5") << 12.5 << 13;
        QTest::newRow("-12.5") << -12.5 << -13;
        QTest::newRow("0.5") << 0.5 << 1;
        QTest::newRow("-0.5") << -0.5 << -1;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("-2.4999") << -2.4999 << -2;
        // 1e300 does not fit in an int, so the result is expected to clamp to the int maximum
        // instead of overflowing.
        QTest::newRow("huge clamps") << 1e300 << std::numeric_limits<int>::max();
    }
    void roundsHalvesAwayFromZero() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(roundHalfAwayFromZero(value), expected);
    }

    // The expected result is (first - second) / first × 100, rounded half away from zero. For
    // example, 100 → 150 gives -50, a size that grew. A first size of 0 gives 0 instead of a
    // division by zero.
    void savedPercent_data() {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("half saved") << qint64(100) << qint64(50) << 50;
        QTest::newRow("grew by half") << qint64(100) << qint64(150) << -50;
        QTest::newRow("nothing to start from") << qint64(0) << qint64(10) << 0;
        // 200 → 199 saves 1/200 = 0.5 %, which rounds up to 1. The mirrored 200 → 201 gives -0.5,
        // which rounds to -1.
        QTest::newRow("tie rounds up") << qint64(200) << qint64(199) << 1;        // 0.5
        QTest::newRow("negative tie rounds down") << qint64(200) << qint64(201) << -1;  // -0.5
        QTest::newRow("just below a half") << qint64(1000) << qint64(996) << 0;   // 0.4
        QTest::newRow("unchanged") << qint64(4096) << qint64(4096) << 0;
        QTest::newRow("everything saved") << qint64(4096) << qint64(0) << 100;
    }
    void savedPercent() {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(int, expected);
        QCOMPARE(app::savedPercent(first, second), expected);
    }

    // Below 1024 the count is shown in bytes. From 1024 up to 1048575 it is shown in kilobytes,
    // and from 1048576 up in megabytes, each with one decimal. No larger unit follows megabytes.
    void formatsBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("largest in bytes") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        // 1280 / 1024 = 1.25, and rounding to one decimal takes the half away from zero, giving
        // 1.3.
        QTest::newRow("tie of a tenth rounds up") << qint64(1280) << "1.3 KB";  // 1.25
        QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB";
        // 1048575 / 1024 ≈ 1023.999, which is still below one megabyte, so it stays in kilobytes.
        // Rounding then shows it as 1024.0.
        QTest::newRow("largest in kilobytes") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("2.5 MB") << qint64(2621440) << "2.5 MB";
        // 10737418240 / 1048576 = 10240, shown in megabytes because megabytes are the largest
        // unit.
        QTest::newRow("ten gigabytes") << qint64(10737418240) << "10240.0 MB";
    }
    void formatsBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(formatBytes(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(NumbersTest)
#include "NumbersTest.moc"
