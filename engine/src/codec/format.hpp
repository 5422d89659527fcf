#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace engine {

/// Image kinds recognised by their signature. Only the first four are decoded; the others
/// are named so that a GIF called x.png is refused as a GIF.
enum class ImageFormat : std::uint8_t { Unknown, Png, Jpeg, Webp, Avif, Gif, Bmp, Tiff, Ico, Heif, Qoi, Exr, Hdr, Farbfeld, Dds };

/// How many leading bytes `sniff_format` looks at.
inline constexpr std::size_t kSniffBytes = 16;

ImageFormat sniff_format(std::span<const std::uint8_t> head);

/// The decoder chosen by a lower-cased extension when no signature matched.
ImageFormat format_from_extension(const std::filesystem::path& path);

std::string_view format_name(ImageFormat format);

}  // namespace engine
