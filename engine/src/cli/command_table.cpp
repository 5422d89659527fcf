/*
 * Declares the engine's single compress command and its options as a static table, along with the
 * store functions that turn each value text into a CompressArgs field.
 */
#include "cli/command_table.hpp"

#include "cli/quality_value.hpp"
#include "cli/value_names.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

ValueCheck store_path(std::string_view text, std::filesystem::path& field) {
    // An empty text counts as a missing value, so "--input=" is reported as missing rather than
    // invalid.
    if (text.empty()) return {ValueCheck::Outcome::Missing, {}};
    field = std::filesystem::path(std::string(text));
    return {};
}

ValueCheck store_input(std::string_view text, CompressArgs& args) { return store_path(text, args.input); }
ValueCheck store_output(std::string_view text, CompressArgs& args) { return store_path(text, args.output); }

ValueCheck store_quality(std::string_view text, CompressArgs& args) {
    const auto quality = parse_quality(text);
    // The parser's reason is passed on, so the error explains the refusal instead of listing
    // possible values.
    if (!quality) return {ValueCheck::Outcome::Invalid, quality.error().message};
    args.quality = *quality;
    return {};
}

ValueCheck store_format(std::string_view text, CompressArgs& args) {
    const auto format = parse_output_format(text);
    // No reason is given, so the parser lists the possible values instead.
    if (!format) return {ValueCheck::Outcome::Invalid, {}};
    args.format = *format;
    return {};
}

ValueCheck store_preset(std::string_view text, CompressArgs& args) {
    const auto preset = parse_preset(text);
    if (!preset) return {ValueCheck::Outcome::Invalid, {}};
    args.preset = *preset;
    return {};
}

}  // namespace

const CliSpec& build_cli() {
    // Built once, on the first call. Option order sets the order in help and the seen indices in
    // the parser, and the defaults are value texts that go through the same store functions.
    static const CliSpec table{
        "engine",
        texts::kEngineAbout,
        {
            CommandSpec{
                "compress",
                "",
                {
                    {"input", 'i', "PATH", true, std::nullopt, nullptr, store_input},
                    {"output", 'o', "PATH", true, std::nullopt, nullptr, store_output},
                    {"quality", 'q', "1-100", false, "80", nullptr, store_quality},
                    {"format", 'f', "FORMAT", false, "auto", output_format_possible_values, store_format},
                    {"preset", 'p', "PRESET", false, "balanced", preset_possible_values, store_preset},
                },
            },
        },
    };
    return table;
}

}  // namespace engine
