#pragma once

#include <expected>
#include <string>

namespace engine {

/// A failure that ends one step: one line of text, printed as it stands.
struct Error {
    std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

/// Builds the unexpected value of a Result from a message.
inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace engine
