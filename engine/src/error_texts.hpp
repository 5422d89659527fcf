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

// Codec details; the decode ones end up inside kDecodeFailed.
inline constexpr std::string_view kUnknownImageFormat = "The image format could not be determined";
inline constexpr std::string_view kImageFormatNotSupported = "The {} format is not supported";
inline constexpr std::string_view kDecodeLimitExceeded =
    "Image of {}x{} pixels needs more than the 512 MiB decoding limit";
inline constexpr std::string_view kImageEmpty = "Image has no pixels";
inline constexpr std::string_view kWebpDecodeFailed = "WebP decoding failed: {}";
inline constexpr std::string_view kAvifDecodeFailed = "AVIF decoding failed: {}";
inline constexpr std::string_view kJpegEncodeFailed = "JPEG encoding failed: {}";
inline constexpr std::string_view kJpegNoRowsAccepted = "JPEG encoding failed: no rows were accepted";
inline constexpr std::string_view kWebpConfigInvalid = "WebP encoding failed: invalid configuration";
inline constexpr std::string_view kWebpEncodeFailed = "WebP encoding failed with error code {}";
inline constexpr std::string_view kWebpEncodeRefused = "WebP encoding failed: {}";
inline constexpr std::string_view kJpegRowsMissing = "JPEG data ended before the last row";
inline constexpr std::string_view kAvifEncodeFailed = "AVIF encoding failed: {}";
inline constexpr std::string_view kImageTooLarge = "Image of {}x{} pixels is too large";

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
