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

// PNG reading, optimising and writing.
inline constexpr std::string_view kPngSignature = "Not a PNG file";
inline constexpr std::string_view kPngTruncated = "PNG file is truncated";
inline constexpr std::string_view kPngBadCrc = "PNG chunk {} has a bad CRC";
inline constexpr std::string_view kPngChunkOrder = "PNG chunk {} is out of order";
inline constexpr std::string_view kPngChunkName = "PNG chunk name is invalid";
inline constexpr std::string_view kPngChunkLength = "PNG chunk {} has an invalid length";
inline constexpr std::string_view kPngUnknownCritical = "PNG has an unknown critical chunk {}";
inline constexpr std::string_view kPngBadHeader = "PNG header is invalid";
inline constexpr std::string_view kPngTooLarge = "PNG image of {} x {} pixels is too large";
inline constexpr std::string_view kPngMissingPalette = "PNG palette is missing";
inline constexpr std::string_view kPngBadPalette = "PNG palette is invalid";
inline constexpr std::string_view kPngBadTransparency = "PNG transparency chunk is invalid";
inline constexpr std::string_view kPngNoImageData = "PNG has no image data";
inline constexpr std::string_view kPngBadImageData = "PNG image data is damaged";
inline constexpr std::string_view kPngBadFilter = "PNG row filter {} is invalid";
inline constexpr std::string_view kPngBadIndex = "PNG pixel refers to palette entry {} beyond the palette";
inline constexpr std::string_view kPngFloatLayout = "PNG cannot store 32-bit float samples";
inline constexpr std::string_view kPngEmptyImage = "PNG image has no pixels";
inline constexpr std::string_view kPngPixelBufferSize = "Image buffer has {} bytes for {} x {} pixels";
inline constexpr std::string_view kPngPaletteSize = "Palette has {} entries; a PNG palette holds 1 to 256";
inline constexpr std::string_view kPngIndexImageSize = "Index image has {} bytes for {} pixels";
inline constexpr std::string_view kPngCompressFailed = "PNG image data could not be compressed";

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
