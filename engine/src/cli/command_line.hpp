#pragma once

#include <span>
#include <string>
#include <variant>

#include "cli/cli.hpp"
#include "cli/command_table.hpp"

namespace engine {

/// A parse that ends the program at once: help, or a command-line error.
struct ParseExit {
    enum class Stream { Stdout, Stderr };
    std::string text;  ///< the whole text, ending in a line feed
    Stream stream;
    int status;
};

using ParseOutcome = std::variant<Cli, ParseExit>;

/// Parses the program's arguments (the first names the program) against the table.
/// Help asked for goes to standard output with status 0; no argument at all gives the
/// help on standard error with status 2; every error is an "error: …" text with a usage
/// line and a hint, status 2. Defaults fill the options not given.
ParseOutcome parse_command_line(const CliSpec& table, std::span<const std::string> argv);

/// The help of the program, and of one of its commands.
std::string top_help(const CliSpec& table, std::string_view program);
std::string command_help(const CommandSpec& command, std::string_view program);

}  // namespace engine
