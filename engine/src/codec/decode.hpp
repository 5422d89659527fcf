#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "codec/format.hpp"
#include "codec/image.hpp"
#include "error.hpp"

namespace engine {

/// Decoded pixels above this size are refused before any pixel buffer is allocated.
inline constexpr std::size_t kMaxDecodedBytes = 512ull * 1024 * 1024;

/// Decodes PNG, JPEG, WebP or AVIF, recognised by content (the extension only when no
/// signature matches), with the stored orientation applied. Errors read
/// "Cannot open file: …", "Cannot read file: …" or "Format error decoding image: …".
Result<DecodedImage> decode_image(const std::filesystem::path& path);

/// A file's bytes in memory, not cleared before they are read in.
class FileBytes {
public:
    explicit FileBytes(std::size_t size);  ///< throws std::bad_alloc
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    ~FileBytes();

    std::uint8_t* data() { return m_data; }
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }
    void shorten(std::size_t size) { m_size = size < m_size ? size : m_size; }
    void release();  ///< frees the bytes; the object is empty after

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_map = nullptr;  ///< the mapping holding large files
    std::size_t m_mapped = 0;
};

/// An image file's bytes as decode_image reads them, for a caller that decodes them its
/// own way.
struct ImageFile {
    FileBytes data{0};
    ImageFormat format = ImageFormat::Unknown;
    /// The orientation of an animated WebP read only to its first frame (its metadata
    /// comes after the frames); 0 for a file read whole.
    int partial_orientation = 0;
};

/// The first half of decode_image: the file opened, checked against its header and read,
/// with the same errors.
Result<ImageFile> read_image_file(const std::filesystem::path& path);

/// The second half: the file's pixels, with the stored orientation applied.
Result<DecodedImage> decode_image_file(const ImageFile& file);

}  // namespace engine
