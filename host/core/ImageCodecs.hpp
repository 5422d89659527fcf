#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <optional>

namespace host {

/// The kinds of image the compression channel tells apart, by content.
enum class ImageKind { Png, Jpeg, Webp, Avif, Heic, Other };

/// Decoded images above this many bytes are refused before their pixels are allocated,
/// as the engine does.
inline constexpr std::size_t kMaxDecodedBytes = 512ull * 1024 * 1024;

struct DecodedImage {
    QImage image;
    ImageKind kind = ImageKind::Other;
};

/// Raises Qt's allocation limit to kMaxDecodedBytes; call once on the main thread before
/// any decoding.
void raiseImageAllocationLimit();

/// Decodes the first image of a file's bytes with its stored orientation applied: HEIF and
/// AVIF through libheif, everything else through Qt's image readers. nullopt when the bytes
/// are not an image that can be read, or one above kMaxDecodedBytes.
std::optional<DecodedImage> decodeImage(const QByteArray& bytes);

/// Encodes one image as `kind` (Png, Jpeg, Webp, Avif or Heic); `quality` in 0.01–1.0 for
/// the lossy kinds, ignored for PNG. nullopt when that kind cannot be written here.
std::optional<QByteArray> encodeImage(const QImage& image, ImageKind kind, double quality);

}  // namespace host
