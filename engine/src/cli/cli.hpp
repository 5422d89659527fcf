#pragma once

#include <variant>

#include "types.hpp"

namespace engine {

/// The `compress` subcommand with its arguments.
struct Compress {
    CompressArgs args;
};

/// The subcommand that was chosen.
using EngineCommand = std::variant<Compress>;

/// A command line that parsed.
struct Cli {
    EngineCommand command;
};

}  // namespace engine
