/*
 * Gives a named channel on a Messenger: handlers are set under the channel's name, and calls are
 * sent either with a callback or as a coroutine task. call suspends in ReplyAwaiter, whose send
 * callback stores the reply in the awaiter and resumes the waiting coroutine from the event loop.
 */
#include "embedding/MethodChannel.hpp"

#include <coroutine>
#include <optional>

namespace embedding {
namespace {

struct ReplyAwaiter {
    Messenger* messenger;
    std::string channel;
    MethodCall call;
    // Empty until the reply callback fills it; await_resume runs only after that resumption, so
    // the dereference sees a value.
    std::optional<MethodReply> reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Safe to resume from the callback: replies never arrive inside send().
        messenger->send(channel, std::move(call), [this, waiting](MethodReply answer) {
            reply = std::move(answer);
            waiting.resume();
        });
    }
    MethodReply await_resume() { return std::move(*reply); }
};

}  // namespace

MethodChannel::MethodChannel(Messenger& messenger, std::string name)
    : m_messenger(&messenger), m_name(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    m_messenger->setHandler(m_name, std::move(handler));
}

void MethodChannel::invokeMethod(std::string method, EncodableMap arguments, ReplyCallback onReply) {
    m_messenger->send(m_name, MethodCall{std::move(method), std::move(arguments)}, std::move(onReply));
}

QCoro::Task<MethodReply> MethodChannel::call(std::string method, EncodableMap arguments) {
    Messenger* messenger = m_messenger;
    std::string channel = m_name;
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    ReplyAwaiter awaiter{messenger, std::move(channel), MethodCall{std::move(method), std::move(arguments)},
                         std::nullopt};
    co_return co_await awaiter;
}

}  // namespace embedding
