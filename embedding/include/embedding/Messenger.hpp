#pragma once

#include "embedding/MethodCall.hpp"
#include "embedding/MethodReply.hpp"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace embedding {

namespace detail {
struct ReplyRoute;
struct ResponderState;
}  // namespace detail

using ReplyCallback = std::function<void(MethodReply)>;

/// Handed to a channel's handler with each call. Answer once, from any thread; the reply
/// reaches the caller later on the messenger's event loop. A responder dropped without an
/// answer replies "NO_REPLY", so a caller never waits for ever.
class MethodResponder {
public:
    void reply(MethodReply reply) const;
    void success(EncodableValue value = {}) const { reply(MethodReply::success(std::move(value))); }
    void error(std::string code, std::string message = {}, EncodableValue details = {}) const {
        reply(MethodReply::error(std::move(code), std::move(message), std::move(details)));
    }
    void notImplemented() const { reply(MethodReply::notImplemented()); }

    /// Whether an answer was already given (a second one is ignored).
    bool answered() const;

private:
    friend class Messenger;
    explicit MethodResponder(std::shared_ptr<detail::ResponderState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::ResponderState> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall&, MethodResponder)>;

/// Routes method calls by channel name to the handler registered for it. Lives on one
/// thread (the UI thread) and is passed explicitly to whoever opens a channel.
class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    /// Registers the handler of a channel, replacing any earlier one; an empty handler
    /// unregisters it.
    void setHandler(const std::string& channel, MethodCallHandler handler);
    bool hasHandler(const std::string& channel) const;

    /// Sends a call. The handler runs now; `onReply` runs later on this object's thread,
    /// never inside this call. A channel without a handler answers not-implemented.
    void send(const std::string& channel, MethodCall call, ReplyCallback onReply);

private:
    std::shared_ptr<detail::ReplyRoute> m_route;
    std::map<std::string, MethodCallHandler> m_handlers;
};

}  // namespace embedding
