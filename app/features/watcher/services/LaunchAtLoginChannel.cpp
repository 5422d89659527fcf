/*
 * Carries launch-at-login calls over the host messenger. setMessenger stores the messenger in a
 * file-local QPointer. Each call builds a MethodChannel on it and awaits the reply, turning a
 * missing messenger, a not-implemented reply or an error reply into std::runtime_error; isEnabled
 * and setEnabled then read an optional bool from the reply.
 */
#include "features/watcher/services/LaunchAtLoginChannel.hpp"

#include "embedding/Messenger.hpp"
#include "embedding/MethodChannel.hpp"

#include <QPointer>

#include <stdexcept>
#include <string>

namespace app {
namespace {

QPointer<embedding::Messenger>& messenger() {
    // The QPointer resets to null when the messenger object is destroyed, so later calls throw
    // instead of using a dead messenger.
    static QPointer<embedding::Messenger> current;
    return current;
}

QCoro::Task<embedding::MethodReply> call(std::string method) {
    embedding::Messenger* target = messenger();
    if (target == nullptr) {
        throw std::runtime_error("the host does not serve the launch-at-login channel");
    }
    embedding::MethodChannel channel(*target, LaunchAtLoginChannel::kName);
    embedding::MethodReply reply = co_await channel.call(std::move(method));
    if (reply.isNotImplemented()) {
        throw std::runtime_error("the host does not serve the launch-at-login channel");
    }
    if (reply.isError()) {
        // The thrown text is the error code alone, or "code: message" when the reply has a
        // message.
        std::string text = reply.errorCode();
        if (!reply.errorMessage().empty()) {
            text += ": " + reply.errorMessage();
        }
        throw std::runtime_error(text);
    }
    co_return reply;
}

}  // namespace

embedding::Messenger* LaunchAtLoginChannel::setMessenger(embedding::Messenger* target) {
    embedding::Messenger* previous = messenger();
    messenger() = target;
    return previous;
}

QCoro::Task<bool> LaunchAtLoginChannel::isEnabled() {
    const embedding::MethodReply reply = co_await call("isEnabled");
    const bool* value = reply.value().getIf<bool>();
    // Only an explicit true counts as enabled; a null or non-bool value reads as false.
    co_return value != nullptr && *value;
}

QCoro::Task<bool> LaunchAtLoginChannel::setEnabled(bool enabled) {
    const embedding::MethodReply reply = co_await call(enabled ? "enable" : "disable");
    const bool* value = reply.value().getIf<bool>();
    // Only an explicit false means the change was refused; null or any non-bool value counts as
    // done.
    co_return value == nullptr || *value;
}

}  // namespace app
