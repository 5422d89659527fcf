#include "codec/decode.hpp"

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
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
Result<FileBytes> read_file(int fd, std::size_t size) {
    FileBytes data(size);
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
    data.shorten(done);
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

namespace {

constexpr std::size_t kHugePage = 2u << 20;

}  // namespace

FileBytes::FileBytes(std::size_t size) : m_size(size) {
    if (size < kHugePage) {
        m_data = size == 0 ? nullptr : static_cast<std::uint8_t*>(::operator new(size));
        return;
    }
    // Fresh pages are the dearest part of reading a large file (a fault for each 4 KiB
    // page, the read's copy is cheap beside it): the buffer asks for huge pages, aligned
    // to their size so that all of it can have them.
    m_mapped = size + kHugePage;
    void* map = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    m_map = map;
    const auto at = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    m_data = reinterpret_cast<std::uint8_t*>(at);
    ::madvise(m_data, (size + kHugePage - 1) & ~(kHugePage - 1), MADV_HUGEPAGE);  // advice only
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_map(std::exchange(other.m_map, nullptr)), m_mapped(std::exchange(other.m_mapped, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_map = std::exchange(other.m_map, nullptr);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
    if (m_map) {
        ::munmap(m_map, m_mapped);
    } else {
        ::operator delete(m_data);
    }
    m_data = nullptr;
    m_size = 0;
    m_map = nullptr;
    m_mapped = 0;
}

Result<ImageFile> read_image_file(const std::filesystem::path& path) {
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
        return ImageFile{std::move(*data), header.format, partial_orientation};
    } catch (const std::bad_alloc&) {
        return map_decode_error(system_text(ENOMEM));
    }
}

Result<DecodedImage> decode_image_file(const ImageFile& file) {
    try {
        return decode_bytes(file.data.bytes(), file.format, file.partial_orientation);
    } catch (const std::bad_alloc&) {
        return map_decode_error(system_text(ENOMEM));
    }
}

Result<DecodedImage> decode_image(const std::filesystem::path& path) {
    auto file = read_image_file(path);
    if (!file) return std::unexpected(std::move(file.error()));
    return decode_image_file(*file);
}

}  // namespace engine
