#pragma once

#include "embedding/Messenger.hpp"

#include <QThread>

#include <optional>
#include <string>

namespace host::testing {

/// What a caller saw of one call: its reply, how often it was answered, and whether the
/// answer came on the calling (main) thread.
struct Answer {
    std::optional<embedding::MethodReply> reply;
    int replies = 0;
    bool onCallingThread = true;
};

/// Sends a call and returns what the caller sees; `answer` is filled when the reply comes.
inline void send(embedding::Messenger& messenger, const std::string& channel, const std::string& method,
                 embedding::EncodableMap arguments, Answer& answer) {
    QThread* const caller = QThread::currentThread();
    messenger.send(channel, embedding::MethodCall{method, std::move(arguments)},
                   [&answer, caller](embedding::MethodReply reply) {
                       answer.reply = std::move(reply);
                       ++answer.replies;
                       answer.onCallingThread = answer.onCallingThread && QThread::currentThread() == caller;
                   });
}

/// Sends a call and serves the event loop until it is answered (at most `seconds`).
embedding::MethodReply call(embedding::Messenger& messenger, const std::string& channel, const std::string& method,
                            embedding::EncodableMap arguments = {}, int seconds = 120);

/// Serves the event loop until `done` holds or `seconds` pass; false on time-out.
template <typename Done>
bool serveUntil(Done done, int seconds = 120);

}  // namespace host::testing

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace host::testing {

template <typename Done>
bool serveUntil(Done done, int seconds) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

inline embedding::MethodReply call(embedding::Messenger& messenger, const std::string& channel,
                                   const std::string& method, embedding::EncodableMap arguments, int seconds) {
    Answer answer;
    send(messenger, channel, method, std::move(arguments), answer);
    if (!serveUntil([&] { return answer.replies > 0; }, seconds)) {
        return embedding::MethodReply::error("TEST_TIMEOUT", "no reply");
    }
    return *answer.reply;
}

}  // namespace host::testing
