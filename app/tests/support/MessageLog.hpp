#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace app::testing {

/// Keeps every line the code under test prints through Qt's message functions, for as
/// long as it lives (one at a time). The lines still reach the console.
class MessageLog {
public:
    MessageLog() {
        current() = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const QStringList& lines() const { return m_lines; }
    /// The lines that start with `prefix`.
    QStringList startingWith(const QString& prefix) const {
        QStringList found;
        for (const QString& line : m_lines) {
            if (line.startsWith(prefix)) {
                found.append(line);
            }
        }
        return found;
    }
    int count(const QString& prefix) const { return static_cast<int>(startingWith(prefix).size()); }

private:
    static MessageLog*& current() {
        static MessageLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (MessageLog* log = current()) {
            log->m_lines.append(message);
            if (log->m_previous) {
                log->m_previous(type, context, message);
            }
        }
    }

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace app::testing
