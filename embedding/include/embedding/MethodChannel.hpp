#pragma once

#include "embedding/Messenger.hpp"

#include <qcoro/qcorotask.h>

#include <string>

namespace embedding {

/// A named channel on a messenger: register a handler, or call the other side.
class MethodChannel {
public:
    MethodChannel(Messenger& messenger, std::string name);

    const std::string& name() const { return m_name; }

    void setMethodCallHandler(MethodCallHandler handler);

    /// Calls a method; `onReply` runs later on the event loop.
    void invokeMethod(std::string method, EncodableMap arguments, ReplyCallback onReply);

    /// Calls a method and completes with its reply.
    QCoro::Task<MethodReply> call(std::string method, EncodableMap arguments = {});

private:
    Messenger* m_messenger;
    std::string m_name;
};

}  // namespace embedding
