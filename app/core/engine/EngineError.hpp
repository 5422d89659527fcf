#pragma once

#include <QString>

#include <stdexcept>

namespace app {

/// A failure of one engine run (or of the host's compression channel). Its text form, the
/// one a failed queue row shows, is "Exception: " followed by the message.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
    QString text() const { return QStringLiteral("Exception: ") + message(); }
};

}  // namespace app
