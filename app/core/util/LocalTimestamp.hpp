#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace app {

/// A moment with microsecond precision, shown and written in local time.
class LocalTimestamp {
public:
    static LocalTimestamp now();
    static LocalTimestamp fromMicrosecondsSinceEpoch(qint64 microseconds) { return LocalTimestamp(microseconds); }
    static LocalTimestamp fromDateTime(const QDateTime& dateTime);

    /// Reads ISO 8601 date-time text ("2024-05-01T09:30:00.123456", "2024-05-01 09:30",
    /// "2024-05-01T07:30:00Z", "...+02:00"); local time unless it names a zone.
    static std::optional<LocalTimestamp> parseIso(const QString& text);

    qint64 microsecondsSinceEpoch() const { return m_microseconds; }
    QDateTime toLocalDateTime() const;

    /// Local time without a zone: "yyyy-MM-ddTHH:mm:ss.mmm", followed by three more digits
    /// of microseconds when these are not zero.
    QString toIsoString() const;

    bool operator==(const LocalTimestamp&) const = default;

private:
    explicit LocalTimestamp(qint64 microseconds) : m_microseconds(microseconds) {}
    qint64 m_microseconds = 0;
};

}  // namespace app
