#include "codec/decode.hpp"

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "codec/decoders.hpp"
#include "codec/exif.hpp"
#include "codec/format.hpp"
#include "codec/header.hpp"
#include "descriptor.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::unexpected<Error> map_open_error(int error) { return fail(texts::fill(texts::kCannotOpen, system_text(error))); }
std::unexpected<Error> map_read_error(int error) { return fail(texts::fill(texts::kCannotRead, system_text(error))); }
std::unexpected<Error> map_decode_error(std::string_view detail) { return fail(texts::fill(texts::kDecodeFailed, detail)); }

/// The file's bytes, at most `size` of them (the size seen at open: a file that grows, or
/// a device that never ends, is not read without end).
Result<std::vector<std::uint8_t>> read_file(int fd, std::size_t size) {
    std::vector<std::uint8_t> data(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return map_read_error(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

// `partial_orientation`: the orientation of a WebP given only in part, 0 for a whole file.
Result<DecodedImage> decode_bytes(std::span<const std::uint8_t> data, ImageFormat format, int partial_orientation) {
    switch (format) {
    case ImageFormat::Png: return decode_png(data);
    case ImageFormat::Jpeg: return decode_jpeg(data);
    case ImageFormat::Webp: return partial_orientation == 0 ? decode_webp(data) : decode_webp_start(data, partial_orientation);
    case ImageFormat::Avif: return decode_avif(data);
    case ImageFormat::Unknown: return map_decode_error(texts::kUnknownImageFormat);
    default: return map_decode_error(texts::fill(texts::kImageFormatNotSupported, format_name(format)));
    }
}

}  // namespace

Result<DecodedImage> decode_image(const std::filesystem::path& path) {
    // Without blocking: a FIFO put in a file's place would wait for a writer for ever.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return map_open_error(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return map_read_error(errno);
    if (S_ISDIR(st.st_mode)) return map_read_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(texts::fill(texts::kCannotOpen, texts::kNotRegularFile));
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return map_read_error(errno);
    // Only as much as the image can need is read: a huge file around a small image (a
    // sparse tail, say) is refused from its header, before its bytes are read.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const ImageHeader header = read_image_header(file.get(), size, path);
    const std::uint64_t bound = largest_plausible_file(header);
    std::uint64_t wanted = size;
    if (size > bound) {
        // An animation is shown as its first frame, which comes first: the rest can stay unread.
        if (header.format == ImageFormat::Webp && header.animated) {
            wanted = bound;
        } else if (header.has_size()) {
            return map_decode_error(texts::fill(texts::kFileTooLarge, std::to_string(size), std::to_string(header.width),
                                                std::to_string(header.height)));
        } else {
            return map_decode_error(texts::fill(texts::kFileTooLargeForAnyImage, std::to_string(size)));
        }
    }
    try {
        // The part left unread holds the animation's metadata, after its frames.
        const int partial_orientation = wanted == size ? 0 : exif_orientation(read_webp_exif(file.get(), size));
        auto data = read_file(file.get(), static_cast<std::size_t>(wanted));
        if (!data) return std::unexpected(data.error());
        return decode_bytes(*data, header.format, partial_orientation);
    } catch (const std::bad_alloc&) {
        return map_decode_error(system_text(ENOMEM));
    }
}

}  // namespace engine
