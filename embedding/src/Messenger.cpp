/*
 * Routes method calls by channel name to one handler each and carries each call's single reply
 * back to its sender. send wraps the sender's callback in a ResponderState shared by every copy of
 * the MethodResponder given to the handler. The first reply wins, and if the last copy goes
 * unanswered a NO_REPLY error is sent instead. Replies pass through a ReplyRoute shared with the
 * messenger, which posts them as queued calls to the messenger's thread, so a callback never runs
 * inside send. The destructor clears the route's target, and replies after that are dropped.
 */
#include "embedding/Messenger.hpp"

#include <QMetaObject>

#include <atomic>
#include <exception>
#include <mutex>

namespace embedding {
namespace detail {

// Shared between the messenger and every responder, so that a reply given from a worker
// thread after the messenger is gone is dropped instead of touching a dead object.
struct ReplyRoute {
    std::mutex mutex;
    Messenger* target = nullptr;

    void deliver(ReplyCallback callback, MethodReply reply) {
        // Held while posting, so the messenger's destructor, which takes the same lock, cannot
        // finish between the null check and the post.
        std::lock_guard lock(mutex);
        if (target == nullptr || !callback) {
            return;
        }
        QMetaObject::invokeMethod(
            target, [callback = std::move(callback), reply = std::move(reply)]() mutable { callback(std::move(reply)); },
            Qt::QueuedConnection);
    }
};

struct ResponderState {
    std::shared_ptr<ReplyRoute> route;
    ReplyCallback callback;
    std::atomic<bool> answered{false};

    ~ResponderState() {
        // The exchange lets exactly one of reply() and this destructor deliver; it runs when the
        // last MethodResponder copy goes.
        if (!answered.exchange(true)) {
            route->deliver(std::move(callback),
                           MethodReply::error("NO_REPLY", "The handler finished without answering the call"));
        }
    }
};

}  // namespace detail

void MethodResponder::reply(MethodReply reply) const {
    if (m_state->answered.exchange(true)) {
        return;
    }
    m_state->route->deliver(std::move(m_state->callback), std::move(reply));
}

bool MethodResponder::answered() const {
    return m_state->answered.load();
}

Messenger::Messenger(QObject* parent) : QObject(parent), m_route(std::make_shared<detail::ReplyRoute>()) {
    m_route->target = this;
}

Messenger::~Messenger() {
    std::lock_guard lock(m_route->mutex);
    m_route->target = nullptr;
}

void Messenger::setHandler(const std::string& channel, MethodCallHandler handler) {
    if (handler) {
        m_handlers[channel] = std::move(handler);
    } else {
        m_handlers.erase(channel);
    }
}

bool Messenger::hasHandler(const std::string& channel) const {
    return m_handlers.contains(channel);
}

void Messenger::send(const std::string& channel, MethodCall call, ReplyCallback onReply) {
    auto state = std::make_shared<detail::ResponderState>();
    state->route = m_route;
    state->callback = std::move(onReply);
    MethodResponder responder(state);
    // From here the responders alone own the state, so dropping the last one without an answer
    // sends NO_REPLY.
    state.reset();

    const auto it = m_handlers.find(channel);
    if (it == m_handlers.end()) {
        responder.notImplemented();
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const MethodCallHandler handler = it->second;
    try {
        handler(call, responder);
    } catch (const std::exception& error) {
        responder.error("HANDLER_FAILED", error.what());
    } catch (...) {
        responder.error("HANDLER_FAILED", "unknown error");
    }
}

}  // namespace embedding
