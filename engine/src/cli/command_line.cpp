/*
 * Parses the engine's command line against the CliSpec table and builds its help and error texts.
 * parse_command_line checks the first argument for help flags, the help subcommand or a command
 * name, then hands the rest to parse_command. parse_command matches long and short options, takes
 * each value either attached or from the next argument, and stores it into a CompressArgs through
 * the option's store function. Every refusal becomes a ParseExit through error_exit, which holds
 * the error line, the usage for the current level and a help hint, with status 2. After the last
 * argument, required options are checked and defaults are stored for the options not given.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <optional>

#include "error_texts.hpp"
#include "pipeline/path_parts.hpp"
#include "report/lossy_utf8.hpp"

namespace engine {

namespace {

constexpr std::string_view kHelpCommand = "help";
constexpr std::string_view kHelpLong = "--help";

/// The name of the program as started, when it is valid UTF-8; otherwise the table's.
std::string program_name(const CliSpec& table, std::span<const std::string> argv) {
    if (!argv.empty()) {
        if (const auto name = path_parts::file_name(argv[0]); name && lossy_utf8(*name) == *name) {
            return std::string(*name);
        }
    }
    return std::string(table.name);
}

// Renders an option as it appears in usage, help and error texts, e.g. "--quality <1-100>".
std::string option_display(const OptionSpec& option) {
    return "--" + std::string(option.long_name) + " <" + std::string(option.value_name) + ">";
}

std::string join_names(std::span<const std::string_view> names) {
    std::string out;
    for (const auto name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

std::string top_usage(std::string_view program) { return std::string(program) + " <COMMAND>"; }

// Optional options collapse into one [OPTIONS] marker and each required one is spelled out; for
// the built table with program "engine" this gives "engine compress [OPTIONS] --input <PATH>
// --output <PATH>".
std::string command_usage(const CommandSpec& command, std::string_view program) {
    std::string out = std::string(program) + " " + std::string(command.name);
    const bool has_optional = std::any_of(command.options.begin(), command.options.end(),
                                          [](const OptionSpec& o) { return !o.required; });
    if (has_optional) out += " [OPTIONS]";
    for (const OptionSpec& option : command.options) {
        if (option.required) out += " " + option_display(option);
    }
    return out;
}

/// Two columns: the left padded to the widest entry, the right omitted when empty.
std::string two_columns(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Example: rows "compress" and "help" give a width of 8, so "help" is followed by 8-4+2 = 6
    // spaces and both right columns line up.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string out;
    for (const auto& [left, right] : rows) {
        out += "  " + left;
        if (!right.empty()) out += std::string(width - left.size() + 2, ' ') + right;
        out += '\n';
    }
    return out;
}

std::pair<std::string, std::string> help_flag_row() {
    return {"-h, --help", std::string(texts::kHelpFlagAbout)};
}

ParseExit error_exit(std::string_view message, std::string_view usage) {
    std::string text = texts::fill(texts::kParseErrorLine, message) + "\n\n" + texts::fill(texts::kUsageLine, usage) +
                       "\n\n" + texts::fill(texts::kHelpHint, kHelpLong) + "\n";
    return ParseExit{std::move(text), ParseExit::Stream::Stderr, 2};
}

ParseExit help_exit(std::string text) { return ParseExit{std::move(text), ParseExit::Stream::Stdout, 0}; }

// A lone "-" is not an option, so it falls through as a plain word.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

/// An unknown long option is named without its "=value"; the help flag with a value
/// keeps it, so that the message does not seem to refuse the help flag itself.
std::string_view unknown_long_text(std::string_view arg) {
    // Example: "--foo=1" is reported as "--foo", but "--help=1" is reported whole.
    const std::string_view name = arg.substr(0, arg.find('='));
    return name == kHelpLong ? arg : name;
}

const CommandSpec* find_command(const CliSpec& table, std::string_view name) {
    for (const CommandSpec& command : table.commands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

/// `help` followed by nothing, or by the name of a command.
ParseOutcome parse_help_command(const CliSpec& table, std::span<const std::string> words, std::string_view program) {
    // A second "help" after help also shows the top help.
    if (words.empty() || words[0] == kHelpCommand) return help_exit(top_help(table, program));
    const CommandSpec* command = find_command(table, words[0]);
    if (!command) return error_exit(texts::fill(texts::kUnrecognizedSubcommand, words[0]), top_usage(program));
    // Commands have no subcommands of their own.
    if (words.size() > 1) {
        return error_exit(texts::fill(texts::kUnrecognizedSubcommand, words[1]), command_usage(*command, program));
    }
    return help_exit(command_help(*command, program));
}

ParseOutcome parse_command(const CommandSpec& command, std::span<const std::string> args, std::string_view program) {
    const std::string usage = command_usage(command, program);
    CompressArgs parsed;
    // One flag per option, indexed as in command.options; it catches repeated options and finds
    // missing required ones.
    std::vector<bool> seen(command.options.size(), false);
    bool only_values = false;  // after "--"

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Once "--" has been seen, every later word is refused, because each option takes a value
        // and there are no positional arguments.
        if (only_values) return error_exit(texts::fill(texts::kUnexpectedArgument, arg), usage);
        if (arg == "--") {
            only_values = true;
            continue;
        }

        std::size_t index = command.options.size();
        std::optional<std::string_view> value;
        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            // Only the exact "--help" shows help; "--help=x" goes on to the option search and is
            // refused there.
            if (arg == kHelpLong) return help_exit(command_help(command, program));
            for (index = 0; index < command.options.size() && command.options[index].long_name != name; ++index) {
            }
            if (index == command.options.size()) {
                return error_exit(texts::fill(texts::kUnexpectedArgument, unknown_long_text(arg)), usage);
            }
            if (equals != std::string_view::npos) value = body.substr(equals + 1);
        } else if (looks_like_option(arg)) {
            // Only the second character names the option; the rest of the word is its value.
            const char letter = arg[1];
            if (letter == 'h') return help_exit(command_help(command, program));
            for (index = 0; index < command.options.size() && command.options[index].short_name != letter; ++index) {
            }
            if (index == command.options.size()) {
                return error_exit(texts::fill(texts::kUnexpectedArgument, std::string{'-', letter}), usage);
            }
            // Example: "-q90" and "-q=90" both give "90"; "-q" alone gives no value, so the next
            // argument is taken; "-q=" gives an empty value.
            std::string_view attached = arg.substr(2);
            if (attached.starts_with('=')) attached.remove_prefix(1);
            if (arg.size() > 2) value = attached;
        } else {
            return error_exit(texts::fill(texts::kUnexpectedArgument, arg), usage);
        }

        const OptionSpec& option = command.options[index];
        if (seen[index]) return error_exit(texts::fill(texts::kUsedTwice, option_display(option)), usage);
        if (!value) {
            // A next word that looks like an option is not taken as a value, so "-q -5" reports a
            // missing value; a negative value must be attached, as in "--quality=-5".
            if (i + 1 >= args.size() || looks_like_option(args[i + 1])) {
                return error_exit(texts::fill(texts::kValueMissing, option_display(option)), usage);
            }
            value = args[++i];
        }
        seen[index] = true;
        // The store function converts the text and writes it into parsed; an empty value such as
        // "--input=" comes back as Missing rather than Invalid.
        const ValueCheck check = option.store(*value, parsed);
        switch (check.outcome) {
            case ValueCheck::Outcome::Accepted: break;
            case ValueCheck::Outcome::Missing:
                return error_exit(texts::fill(texts::kValueMissing, option_display(option)), usage);
            case ValueCheck::Outcome::Invalid:
                // A refusal with its own reason prints that reason; otherwise the option's
                // possible values are listed.
                if (!check.reason.empty()) {
                    return error_exit(
                        texts::fill(texts::kInvalidValueReason, *value, option_display(option), check.reason), usage);
                }
                return error_exit(texts::fill(texts::kInvalidValue, *value, option_display(option)) + "\n  " +
                                      texts::fill(texts::kPossibleValues, join_names(option.possible_values())),
                                  usage);
        }
    }

    std::string missing;
    for (std::size_t k = 0; k < command.options.size(); ++k) {
        if (command.options[k].required && !seen[k]) missing += "\n  " + option_display(command.options[k]);
    }
    // All missing required options are reported together, one per line.
    if (!missing.empty()) return error_exit(std::string(texts::kMissingRequired) + missing, usage);

    for (std::size_t k = 0; k < command.options.size(); ++k) {
        // Defaults go through the same store functions as given values, and their results are not
        // checked.
        if (!seen[k] && command.options[k].default_value) command.options[k].store(*command.options[k].default_value, parsed);
    }
    return Cli{Compress{std::move(parsed)}};
}

}  // namespace

std::string top_help(const CliSpec& table, std::string_view program) {
    // The help command is listed after the table's commands, and the help flag is the only
    // top-level option.
    std::string out = std::string(table.about) + "\n\n" + texts::fill(texts::kUsageLine, top_usage(program)) + "\n\n";
    std::vector<std::pair<std::string, std::string>> commands;
    for (const CommandSpec& command : table.commands) commands.emplace_back(command.name, command.about);
    commands.emplace_back(kHelpCommand, texts::kHelpCommandAbout);
    out += "Commands:\n" + two_columns(commands) + "\nOptions:\n" + two_columns({help_flag_row()});
    return out;
}

std::string command_help(const CommandSpec& command, std::string_view program) {
    std::string out;
    // The about text and its blank line are left out when the command has none.
    if (!command.about.empty()) out += std::string(command.about) + "\n\n";
    out += texts::fill(texts::kUsageLine, command_usage(command, program)) + "\n\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionSpec& option : command.options) {
        // Each row shows the short and long forms, then the default and possible values when the
        // option has them.
        std::string left = std::string{'-', option.short_name} + ", " + option_display(option);
        std::string right;
        if (option.default_value) right += "[default: " + std::string(*option.default_value) + "]";
        if (option.possible_values) {
            if (!right.empty()) right += ' ';
            right += texts::fill(texts::kPossibleValues, join_names(option.possible_values()));
        }
        rows.emplace_back(std::move(left), std::move(right));
    }
    rows.push_back(help_flag_row());
    out += "Options:\n" + two_columns(rows);
    return out;
}

ParseOutcome parse_command_line(const CliSpec& table, std::span<const std::string> argv) {
    const std::string program = program_name(table, argv);
    // The first argument names the program and is never parsed as an option.
    const std::span<const std::string> args = argv.empty() ? argv : argv.subspan(1);
    // No arguments, or only "--", print the top help as an error text on standard error with
    // status 2.
    if (args.empty() || (args.size() == 1 && args[0] == "--")) {
        return ParseExit{top_help(table, program), ParseExit::Stream::Stderr, 2};
    }

    const std::string usage = top_usage(program);
    const std::string_view first = args[0];
    // Reached only with at least two arguments, since a lone "--" was handled above, so args[1]
    // exists; whatever follows a leading "--" is refused.
    if (first == "--") return error_exit(texts::fill(texts::kUnexpectedArgument, args[1]), usage);
    if (first == kHelpLong) return help_exit(top_help(table, program));
    if (first.starts_with("--")) {
        return error_exit(texts::fill(texts::kUnexpectedArgument, unknown_long_text(first)), usage);
    }
    if (looks_like_option(first)) {
        // Any short word starting with -h, such as "-hx", shows help.
        if (first[1] == 'h') return help_exit(top_help(table, program));
        return error_exit(texts::fill(texts::kUnexpectedArgument, std::string{'-', first[1]}), usage);
    }
    if (first == kHelpCommand) return parse_help_command(table, args.subspan(1), program);
    // The arguments after the command name are parsed against that command's options only.
    if (const CommandSpec* command = find_command(table, first)) return parse_command(*command, args.subspan(1), program);
    return error_exit(texts::fill(texts::kUnrecognizedSubcommand, first), usage);
}

}  // namespace engine
