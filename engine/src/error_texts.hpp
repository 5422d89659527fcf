/*
 * Holds every fixed message the engine prints as an inline constexpr string view, grouped by where
 * it shows up, together with fill, which builds a finished message by putting its arguments into
 * the "{}" slots of a template from left to right. Callers pick a template, fill it with paths,
 * numbers already turned into text or other messages, and hand the result to fail. A text with no
 * slot is turned into a std::string directly. The number and order of slots in each template is a
 * contract with every caller, so changing a text's slots means changing each fill call that uses
 * it.
 */
#pragma once

#include <string>
#include <string_view>

// Every fixed message the engine prints lives here, so the texts stay in one place.
namespace engine::texts {

// Run refusals and per-file lines.
inline constexpr std::string_view kQualityRange = "Quality must be between 1 and 100";
inline constexpr std::string_view kInputMissing = "Input path does not exist: {}";
// Two slots, filled in this order: the output path first, then the input path.
inline constexpr std::string_view kOutputInsideInput =
    "Output path '{}' cannot be the same as or inside the input path '{}'";
// Each template ending in Line wraps another message into the line that is printed, and its last
// slot takes that message.
inline constexpr std::string_view kArgumentErrorLine = "Error: {}";
inline constexpr std::string_view kCompressionFailedLine = "Compression failed: {}";
inline constexpr std::string_view kSerializeFailedLine = "Failed to serialize result: {}";
// The file's path goes in first and the failure's message second.
inline constexpr std::string_view kFileFailedLine = "Error processing {}: {}";

// Per-file failures.
inline constexpr std::string_view kInvalidFileName = "Invalid file name";
// compress_file fills this with the display path of the input.
inline constexpr std::string_view kUnsupportedFormat = "Unsupported image format for file: {}";
inline constexpr std::string_view kCannotOpen = "Cannot open file: {}";
inline constexpr std::string_view kCannotRead = "Cannot read file: {}";
inline constexpr std::string_view kDecodeFailed = "Format error decoding image: {}";
inline constexpr std::string_view kAtomicWriteFailed = "Atomic write failed: {}";
inline constexpr std::string_view kOutputReplaced = "the output was replaced by another file while it was written";
// The output path goes in first, then the input that already writes to it.
inline constexpr std::string_view kOutputCollision = "Output {} is already the output of {}";
inline constexpr std::string_view kNotRegularFile = "Not a regular file";
// compress_file fills this with the display path of the output when the guard reports that the
// output, or its temporary file, is an input of the run.
inline constexpr std::string_view kOutputIsInput = "Output would overwrite an input file: {}";
// Four slots: width, height, the MiB the image needs and the MiB the run allows.
inline constexpr std::string_view kMemoryBudgetExceeded =
    "Image of {}x{} pixels needs about {} MiB to compress, more than the {} MiB of memory this run can use";
inline constexpr std::string_view kUnexpectedFailure = "Unexpected failure: {}";

// The report cannot reach standard output (the reader has gone away).
inline constexpr std::string_view kReportWriteFailedLine = "Failed to write result: {}";
inline constexpr std::string_view kHelpWriteFailedLine = "Failed to write help: {}";

// Command-line errors: "error: " and the message, a blank line, the usage, a blank line,
// the hint.
inline constexpr std::string_view kParseErrorLine = "error: {}";
inline constexpr std::string_view kUsageLine = "Usage: {}";
inline constexpr std::string_view kHelpHint = "For more information, try '{}'.";
inline constexpr std::string_view kUnexpectedArgument = "unexpected argument '{}' found";
inline constexpr std::string_view kUnrecognizedSubcommand = "unrecognized subcommand '{}'";
inline constexpr std::string_view kMissingRequired = "the following required arguments were not provided:";
inline constexpr std::string_view kInvalidValue = "invalid value '{}' for '{}'";
// Same as kInvalidValue with a third slot for the reason.
inline constexpr std::string_view kInvalidValueReason = "invalid value '{}' for '{}': {}";
inline constexpr std::string_view kPossibleValues = "[possible values: {}]";
inline constexpr std::string_view kUsedTwice = "the argument '{}' cannot be used multiple times";
inline constexpr std::string_view kValueMissing = "a value is required for '{}' but none was supplied";

// Reasons a quality text is refused, as a signed 64-bit decimal read gives them.
inline constexpr std::string_view kIntegerEmpty = "cannot parse integer from empty string";
inline constexpr std::string_view kIntegerInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kIntegerTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kIntegerTooSmall = "number too small to fit in target type";
// Value, lower bound, upper bound: filling it with "0", "1" and "100" gives "0 is not in 1..=100".
inline constexpr std::string_view kIntegerOutOfRange = "{} is not in {}..={}";

// Help texts.
inline constexpr std::string_view kEngineAbout = "Tarnwick compression engine";
inline constexpr std::string_view kHelpFlagAbout = "Print help";
inline constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";

// Codec details; the decode ones end up inside kDecodeFailed.
inline constexpr std::string_view kUnknownImageFormat = "The image format could not be determined";
inline constexpr std::string_view kImageFormatNotSupported = "The {} format is not supported";
// Only width and height are slots; the MiB figure is fixed text.
inline constexpr std::string_view kDecodeLimitExceeded =
    "Image of {}x{} pixels needs more than the 512 MiB decoding limit";
inline constexpr std::string_view kImageEmpty = "Image has no pixels";
// Byte count first, then width and height.
inline constexpr std::string_view kFileTooLarge = "File of {} bytes is too large for an image of {}x{} pixels";
inline constexpr std::string_view kFileTooLargeForAnyImage = "File of {} bytes is too large for any image it could hold";
inline constexpr std::string_view kWebpDecodeFailed = "WebP decoding failed: {}";
// The frame's width and height first, then the declared width and height.
inline constexpr std::string_view kAvifSizeMismatch =
    "AVIF frame of {}x{} pixels (or its bit depth) does not match the declared {}x{}";
inline constexpr std::string_view kAvifFrameRescaled = "AVIF frame does not have the declared {}x{} pixels";
inline constexpr std::string_view kAvifDecodeFailed = "AVIF decoding failed: {}";
inline constexpr std::string_view kJpegEncodeFailed = "JPEG encoding failed: {}";
inline constexpr std::string_view kJpegNoRowsAccepted = "JPEG encoding failed: no rows were accepted";
// Has no slot, so callers convert it to std::string for fail without calling fill.
inline constexpr std::string_view kWebpConfigInvalid = "WebP encoding failed: invalid configuration";
// The WebP encoder fills this with std::to_string of the library's numeric error code.
inline constexpr std::string_view kWebpEncodeFailed = "WebP encoding failed with error code {}";
// The WebP encoder fills this with the message of a refused image, such as a failed consistency
// check.
inline constexpr std::string_view kWebpEncodeRefused = "WebP encoding failed: {}";
inline constexpr std::string_view kJpegTooManyScans = "JPEG has more than {} scans";
inline constexpr std::string_view kJpegRowsMissing = "JPEG data ended before the last row";
inline constexpr std::string_view kAvifEncodeFailed = "AVIF encoding failed: {}";
inline constexpr std::string_view kAvifUnavailable = "AVIF support could not be loaded: {}";
inline constexpr std::string_view kImageBufferMismatch = "Image buffer does not hold {}x{} pixels";

// PNG reading, optimising and writing.
inline constexpr std::string_view kPngSignature = "Not a PNG file";
inline constexpr std::string_view kPngTruncated = "PNG file is truncated";
inline constexpr std::string_view kPngBadCrc = "PNG chunk {} has a bad CRC";
inline constexpr std::string_view kPngChunkOrder = "PNG chunk {} is out of order";
inline constexpr std::string_view kPngChunkName = "PNG chunk name is invalid";
inline constexpr std::string_view kPngChunkLength = "PNG chunk {} has an invalid length";
inline constexpr std::string_view kPngUnknownCritical = "PNG has an unknown critical chunk {}";
inline constexpr std::string_view kPngBadHeader = "PNG header is invalid";
// Spaced "{} x {}", unlike the "{}x{}" of the codec texts.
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
// Byte count, then width and height.
inline constexpr std::string_view kPngPixelBufferSize = "Image buffer has {} bytes for {} x {} pixels";
inline constexpr std::string_view kPngPaletteSize = "Palette has {} entries; a PNG palette holds 1 to 256";
inline constexpr std::string_view kPngIndexImageSize = "Index image has {} bytes for {} pixels";
inline constexpr std::string_view kPngCompressFailed = "PNG image data could not be compressed";

/// Fills each "{}" of a template with the next argument, in order (GCC 12 has no std::format).
template <typename... Args>
std::string fill(std::string_view pattern, const Args&... args) {
    // Grows one character or one whole argument at a time.
    std::string out;
    // Each argument must convert to std::string_view (std::string, a literal or a view), so
    // numbers are turned into text before the call. The trailing empty view keeps the array from
    // having zero length when there are no arguments. It is never read, because a slot is filled
    // only while next is below the argument count.
    const std::string_view values[] = {std::string_view(args)..., std::string_view()};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Once the arguments run out, any later "{}" is copied as it stands, and surplus arguments
        // are ignored. For example, fill(kFileFailedLine, "a.png") gives "Error processing a.png:
        // {}". A lone "{" or "}" is copied through, and there is no escape for a literal "{}".
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next < sizeof...(Args)) {
            out += values[next++];
            // Skips the "}" of the slot just filled.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace engine::texts
