#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "codec/format.hpp"

namespace engine {

/// What a file's header says about its image, read without decoding it: enough to know
/// how large the file can sensibly be and how much memory its decoding will take.
struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    std::uint32_t width = 0;   ///< 0 with height when the header was not found
    std::uint32_t height = 0;
    /// Of the decoded layout; the widest the header allows when it does not settle it
    /// (a palette that may carry transparency, an AVIF whose depth is in its frame).
    std::size_t bytes_per_pixel = 4;
    bool animated = false;

    bool has_size() const { return width != 0 && height != 0; }
    /// width × height × bytes_per_pixel, saturated.
    std::uint64_t decoded_bytes() const;
};

/// The format (by signature, else by the path's extension) and the declared size from a
/// file open for reading, with positioned reads that leave its offset alone; a header
/// that cannot be found leaves the size 0. `file_size` is the size seen at open.
ImageHeader read_image_header(int fd, std::uint64_t file_size, const std::filesystem::path& path);

/// The same for a path: the file is opened without blocking and only a regular file is
/// read. A file that cannot be read gives the Unknown format.
ImageHeader read_image_header(const std::filesystem::path& path);

/// The EXIF payload of a WebP file, from its top-level chunks walked with positioned
/// reads: the frames before it are skipped, not read (an animation stores its metadata
/// after them). Empty when the file says it has none, or none is found within a bounded
/// walk; at most the first MiB of a larger payload (the orientation is in its first IFD).
std::vector<std::uint8_t> read_webp_exif(int fd, std::uint64_t file_size);

/// The largest file that can hold an image of this header: its pixels stored raw twice
/// over (four times for JPEG, whose progressive scans and appended images can pass the
/// raw size), plus room for metadata. Without a size in the header, the bound of the
/// largest image the decoding limit admits.
std::uint64_t largest_plausible_file(const ImageHeader& header);

}  // namespace engine
