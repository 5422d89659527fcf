#pragma once

#include "embedding/EncodableValue.hpp"

#include <string>
#include <utility>

namespace embedding {

/// The answer to a method call: a value, an error (upper-case code, message, details),
/// or "not implemented" for a method or channel nobody serves.
class MethodReply {
public:
    enum class Kind { Success, Error, NotImplemented };

    /// The not-implemented reply (what an unserved call answers).
    MethodReply() = default;

    static MethodReply success(EncodableValue value = {}) {
        MethodReply reply(Kind::Success);
        reply.m_value = std::move(value);
        return reply;
    }
    static MethodReply error(std::string code, std::string message = {}, EncodableValue details = {}) {
        MethodReply reply(Kind::Error);
        reply.m_code = std::move(code);
        reply.m_message = std::move(message);
        reply.m_value = std::move(details);
        return reply;
    }
    static MethodReply notImplemented() { return MethodReply(Kind::NotImplemented); }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    /// The value of a success reply (null otherwise).
    const EncodableValue& value() const { return isSuccess() ? m_value : kNull; }
    const std::string& errorCode() const { return m_code; }
    const std::string& errorMessage() const { return m_message; }
    /// The details of an error reply (null otherwise).
    const EncodableValue& errorDetails() const { return isError() ? m_value : kNull; }

private:
    explicit MethodReply(Kind kind) : m_kind(kind) {}

    static inline const EncodableValue kNull{};

    Kind m_kind = Kind::NotImplemented;
    EncodableValue m_value;
    std::string m_code;
    std::string m_message;
};

}  // namespace embedding
