#pragma once

#include "embedding/EncodableValue.hpp"

#include <string>
#include <utility>

namespace embedding {

/// One call on a channel: a method name and its named arguments.
struct MethodCall {
    std::string method;
    EncodableMap arguments;

    /// The named argument, or nullptr when the call does not carry it.
    const EncodableValue* argument(const std::string& name) const {
        const auto it = arguments.find(name);
        return it == arguments.end() ? nullptr : &it->second;
    }
};

}  // namespace embedding
