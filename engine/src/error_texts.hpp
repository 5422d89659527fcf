#pragma once

#include <string>
#include <string_view>

// Every fixed message the engine prints lives here, so the texts stay in one place.
namespace engine::texts {

// Run refusals and per-file lines.
inline constexpr std::string_view kQualityRange = "Quality must be between 1 and 100";
inline constexpr std::string_view kInputMissing = "Input path does not exist: {}";
inline constexpr std::string_view kOutputInsideInput =
    "Output path '{}' cannot be the same as or inside the input path '{}'";
inline constexpr std::string_view kArgumentErrorLine = "Error: {}";
inline constexpr std::string_view kCompressionFailedLine = "Compression failed: {}";
inline constexpr std::string_view kSerializeFailedLine = "Failed to serialize result: {}";
inline constexpr std::string_view kFileFailedLine = "Error processing {}: {}";

// Per-file failures.
inline constexpr std::string_view kInvalidFileName = "Invalid file name";
inline constexpr std::string_view kUnsupportedFormat = "Unsupported image format for file: {}";
inline constexpr std::string_view kCannotOpen = "Cannot open file: {}";
inline constexpr std::string_view kCannotRead = "Cannot read file: {}";
inline constexpr std::string_view kDecodeFailed = "Format error decoding image: {}";
inline constexpr std::string_view kAtomicWriteFailed = "Atomic write failed: {}";

/// Fills each "{}" of a template with the next argument, in order (GCC 12 has no std::format).
template <typename... Args>
std::string fill(std::string_view pattern, const Args&... args) {
    std::string out;
    const std::string_view values[] = {std::string_view(args)..., std::string_view()};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next < sizeof...(Args)) {
            out += values[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace engine::texts
