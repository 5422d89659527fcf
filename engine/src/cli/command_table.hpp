#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types.hpp"

namespace engine {

/// How a value text fared when an option stored it.
struct ValueCheck {
    enum class Outcome { Accepted, Missing, Invalid };
    Outcome outcome = Outcome::Accepted;
    std::string reason;  ///< why an invalid value was refused; empty when the possible values say it
};

/// One option of a subcommand; it always takes exactly one value.
struct OptionSpec {
    std::string_view long_name;
    char short_name;
    std::string_view value_name;
    bool required;
    std::optional<std::string_view> default_value;
    /// The accepted names, in order, for options that take one of a fixed list.
    std::span<const std::string_view> (*possible_values)();
    /// Converts the text and stores it in its field.
    ValueCheck (*store)(std::string_view text, CompressArgs& args);
};

struct CommandSpec {
    std::string_view name;
    std::string_view about;  ///< empty when the command has none
    std::vector<OptionSpec> options;
};

/// The program: its name, about line and subcommands (the parser adds help flags and the
/// `help` subcommand).
struct CliSpec {
    std::string_view name;
    std::string_view about;
    std::vector<CommandSpec> commands;
};

/// The command line as data, declared once; the parser and the help texts read it.
const CliSpec& build_cli();

}  // namespace engine
