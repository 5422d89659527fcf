/*
 * Holds a moment as microseconds since the Unix epoch and converts it to and from Qt local
 * date-times and ISO 8601 text. QDateTime carries only milliseconds, so each conversion floors to
 * whole milliseconds and carries the last three digits of microseconds separately, both when
 * formatting and when parsing.
 */
#include "core/util/LocalTimestamp.hpp"

#include <QRegularExpression>

#include <chrono>

namespace app {
namespace {

// Rounds toward minus infinity where plain division truncates toward zero: floorDiv(-1500, 1000)
// is -2, not -1, so moments before 1970 land on the right millisecond.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

LocalTimestamp LocalTimestamp::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return LocalTimestamp(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

LocalTimestamp LocalTimestamp::fromDateTime(const QDateTime& dateTime) {
    return LocalTimestamp(dateTime.toMSecsSinceEpoch() * 1000);
}

QDateTime LocalTimestamp::toLocalDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_microseconds, 1000), Qt::LocalTime);
}

QString LocalTimestamp::toIsoString() const {
    const QDateTime local = toLocalDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Always 0 to 999 because of the floor: for -1500 µs the milliseconds are -2 and micros is
    // -1500 - (-2000) = 500.
    const qint64 micros = m_microseconds - floorDiv(m_microseconds, 1000) * 1000;
    const QLatin1Char zero('0');
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date.year(), 4, 10, zero)
                       .arg(date.month(), 2, 10, zero)
                       .arg(date.day(), 2, 10, zero)
                       .arg(time.hour(), 2, 10, zero)
                       .arg(time.minute(), 2, 10, zero)
                       .arg(time.second(), 2, 10, zero)
                       .arg(time.msec(), 3, 10, zero);
    // With zero microseconds the text stops at milliseconds ("...:00.123"); 457 µs appends "457",
    // giving "...:00.123457".
    if (micros != 0) {
        text += QStringLiteral("%1").arg(micros, 3, 10, zero);
    }
    return text;
}

std::optional<LocalTimestamp> LocalTimestamp::parseIso(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // QDate rejects impossible days such as month 02, day 30, which the validity check below turns
    // into nullopt.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    // Up to six digits of the fraction count (milliseconds and microseconds).
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    // A fraction ".12" pads to "120000": 120 ms and 0 µs; digits past the sixth are dropped, not
    // rounded.
    const int millis = fraction.left(3).toInt();
    const int micros = fraction.mid(3).toInt();
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }

    QDateTime dateTime;
    // Capture 8 holds any zone; a bare Z leaves the sign (capture 9) empty, so the offset stays 0,
    // while "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
    if (match.captured(8).isEmpty()) {
        dateTime = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (!match.captured(9).isEmpty()) {
            offsetSeconds = match.captured(10).toInt() * 3600 + match.captured(11).toInt() * 60;
            if (match.captured(9) == QLatin1String("-")) {
                offsetSeconds = -offsetSeconds;
            }
        }
        dateTime = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    }
    if (!dateTime.isValid()) {
        return std::nullopt;
    }
    // The microseconds are added after the millisecond conversion, since the QDateTime dropped
    // them.
    return LocalTimestamp(dateTime.toMSecsSinceEpoch() * 1000 + micros);
}

}  // namespace app
