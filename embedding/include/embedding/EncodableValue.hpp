#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace embedding {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;

using EncodableVariant =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableList, EncodableMap>;

/// A plain value that crosses a method channel: null, bool, 64-bit integer, double, text,
/// list or map with text keys. Values are copied across threads, so they hold no pointers.
class EncodableValue : public EncodableVariant {
public:
    using EncodableVariant::EncodableVariant;
    EncodableValue() = default;
    // Without these a string literal would pick the bool alternative.
    EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}
    EncodableValue(int value) : EncodableVariant(std::int64_t{value}) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }

    template <typename T>
    bool is() const { return std::holds_alternative<T>(*this); }

    /// The value as T, or nullptr when it holds another kind.
    template <typename T>
    const T* getIf() const { return std::get_if<T>(this); }

    const EncodableVariant& variant() const { return *this; }
};

inline bool operator==(const EncodableValue& a, const EncodableValue& b) {
    return a.variant() == b.variant();
}

}  // namespace embedding
