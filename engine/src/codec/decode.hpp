#pragma once

#include <filesystem>

#include "codec/image.hpp"
#include "error.hpp"

namespace engine {

/// Decoded pixels above this size are refused before any pixel buffer is allocated.
inline constexpr std::size_t kMaxDecodedBytes = 512ull * 1024 * 1024;

/// Decodes PNG, JPEG, WebP or AVIF, recognised by content (the extension only when no
/// signature matches), with the stored orientation applied. Errors read
/// "Cannot open file: …", "Cannot read file: …" or "Format error decoding image: …".
Result<DecodedImage> decode_image(const std::filesystem::path& path);

}  // namespace engine
