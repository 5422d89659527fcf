/*
 * Reads only as much of an image file as its header needs, using positioned reads, to learn its
 * format, pixel size, decoded bytes per pixel and animation flag, and bounds how large such a file
 * can plausibly be. read_image_header sniffs the first kSniffBytes, falls back to the extension,
 * then sends the file to one reader per decoded format. Each reader fills ImageHeader fields and
 * returns early, leaving fields unset, when a structure is missing or short. Every walk over
 * chunks, markers or boxes is capped by a step count and by the file size. read_webp_exif walks
 * WebP chunks on its own to fetch the EXIF payload.
 */
#include "codec/header.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "codec/decode.hpp"
#include "descriptor.hpp"

namespace engine {

namespace {

// Room for metadata on top of the pixels: colour profiles, EXIF and XMP, thumbnails.
// As large as the biggest ancillary chunk the PNG reader keeps.
constexpr std::uint64_t kMetadataAllowance = 64ull << 20;
// Headers are found within a bounded number of boxes, chunks or markers; a file that
// hides its size further in is read as one without a size.
constexpr int kMaxHeaderSteps = 4096;
// The largest AVIF meta box that is copied into memory whole; a larger one leaves the header
// without a size.
constexpr std::uint64_t kMaxMetaBox = 16ull << 20;

// Products and sums clamp to this value instead of wrapping, so a huge declared size still
// compares as huge.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// a == 0 is tested first to keep the division defined. For example, 65535 × 65535 fits, while 2^40
// × 2^40 becomes kSaturated.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > kSaturated / a ? kSaturated : a * b;
}
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kSaturated - a ? kSaturated : a + b; }

// Loops because pread may return fewer bytes than asked for. EINTR retries, while an error or end
// of file (n == 0) makes the whole read fail, even after some bytes were copied.
bool read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Big-endian readers serve PNG, JPEG and ISO-BMFF fields, and the little-endian ones serve WebP.
// be16 returns uint32, so be32 can shift it by 16 without reaching an int's sign bit.
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint64_t be64(const std::uint8_t* p) { return std::uint64_t{be32(p)} << 32 | be32(p + 4); }
std::uint32_t le24(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16; }
std::uint32_t le32(const std::uint8_t* p) { return le24(p) | std::uint32_t{p[3]} << 24; }

bool same(const std::uint8_t* p, std::string_view tag) { return std::memcmp(p, tag.data(), tag.size()) == 0; }

void read_png(int fd, std::uint64_t file_size, ImageHeader& header) {
    // Holds the 8-byte signature, the IHDR length and type, and its first 10 bytes: width at 16,
    // height at 20, bit depth at 24 and colour type at 25.
    std::array<std::uint8_t, 26> ihdr{};
    if (!read_at(fd, 0, ihdr.data(), ihdr.size()) || !same(&ihdr[12], "IHDR")) return;
    // Only depth 16 doubles the sample; every smaller depth counts as one byte.
    const std::size_t sample = ihdr[24] == 16 ? 2 : 1;
    std::size_t channels = 0;
    switch (ihdr[25]) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    // A palette image counts as three channels (four with tRNS), and its depth is ignored when
    // bytes_per_pixel is set below.
    case 3: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return;
    }
    // A tRNS chunk, which comes before the image data, adds an alpha channel.
    if (channels == 1 || channels == 3) {
        // Chunks start after the 8-byte signature. Each chunk is a length, a type, the data and a
        // 4-byte CRC, hence the 12 added to the length.
        std::uint64_t at = 8;
        for (int step = 0; step < kMaxHeaderSteps && at + 8 <= file_size; ++step) {
            std::array<std::uint8_t, 8> chunk{};
            if (!read_at(fd, at, chunk.data(), chunk.size())) break;
            // tRNS is looked for only before the image data, so the walk stops at IDAT or IEND.
            if (same(&chunk[4], "IDAT") || same(&chunk[4], "IEND")) break;
            if (same(&chunk[4], "tRNS")) {
                ++channels;
                break;
            }
            at += 12 + std::uint64_t{be32(chunk.data())};
        }
    }
    header.width = be32(&ihdr[16]);
    header.height = be32(&ihdr[20]);
    // For example, 16-bit RGB with tRNS gives 4 × 2 = 8 bytes, and an 8-bit or 16-bit palette with
    // tRNS gives 4 × 1 = 4.
    header.bytes_per_pixel = channels * (ihdr[25] == 3 ? 1 : sample);
}

void read_jpeg(int fd, std::uint64_t file_size, ImageHeader& header) {
    // Starts right after the 2-byte start marker. Each step reads 0xFF, the marker code and a
    // 2-byte length that counts itself but not the marker.
    std::uint64_t at = 2;
    for (int step = 0; step < kMaxHeaderSteps && at + 4 <= file_size; ++step) {
        std::array<std::uint8_t, 10> segment{};
        if (!read_at(fd, at, segment.data(), 4) || segment[0] != 0xFF) return;
        const std::uint8_t marker = segment[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // TEM, the restart markers and SOI carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;  // image end or first scan: no frame header
        // Covers SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC), which share the range but
        // are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!read_at(fd, at + 4, segment.data() + 4, 6)) return;
            // The frame header holds precision at byte 4, then height, width and the component
            // count at byte 9. The count is clamped to 1..4 bytes per pixel, for example 3 for
            // YCbCr and 4 for CMYK.
            header.height = be16(&segment[5]);
            header.width = be16(&segment[7]);
            header.bytes_per_pixel = std::max<std::size_t>(1, std::min<std::size_t>(segment[9], 4));
            return;
        }
        at += 2 + std::uint64_t{be16(&segment[2])};
    }
}

void read_webp(int fd, std::uint64_t file_size, ImageHeader& header) {
    std::array<std::uint8_t, 64> head{};
    // Files shorter than 64 bytes are read whole, and WebPGetFeatures is given the same count.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, head.size()));
    if (!read_at(fd, 0, head.data(), count)) return;
    // The extended header holds flags at byte 20 and width and height minus one as 24-bit
    // little-endian values at 24 and 27, which 30 bytes cover. Flag 0x10 (alpha) or 0x02
    // (animation) gives 4 bytes per pixel.
    if (count >= 30 && same(&head[12], "VP8X")) {
        const std::uint8_t flags = head[20];
        header.animated = (flags & 0x02) != 0;
        header.width = 1 + le24(&head[24]);
        header.height = 1 + le24(&head[27]);
        header.bytes_per_pixel = (flags & 0x12) != 0 ? 4 : 3;
        return;
    }
    WebPBitstreamFeatures features;
    // For simple lossy or lossless files, libwebp parses the header from the bytes already read.
    if (WebPGetFeatures(head.data(), count, &features) != VP8_STATUS_OK) return;
    header.width = static_cast<std::uint32_t>(features.width);
    header.height = static_cast<std::uint32_t>(features.height);
    header.bytes_per_pixel = features.has_alpha ? 4 : 3;
}

/// One ISO-BMFF box: its type and where its content lies.
struct Box {
    // Four characters, compared with `same`.
    std::array<std::uint8_t, 4> type;
    // Offset of the box's data, 8 or 16 bytes past its start.
    std::uint64_t content;
    // One past the box's last byte; the next sibling starts here.
    std::uint64_t end;
};

/// The box at `at`, reading its header through `read`; none when it does not fit in `limit`.
template <typename Read>
std::optional<Box> box_at(std::uint64_t at, std::uint64_t limit, Read&& read) {
    std::array<std::uint8_t, 16> head{};
    // The compact header is a 32-bit size followed by the type.
    if (at + 8 > limit || !read(at, head.data(), 8)) return std::nullopt;
    std::uint64_t size = be32(head.data());
    std::uint64_t content = at + 8;
    // Size 1 means a 64-bit size follows the type; size 0 means the box runs to `limit`.
    if (size == 1) {
        if (at + 16 > limit || !read(at + 8, head.data() + 8, 8)) return std::nullopt;
        size = be64(head.data() + 8);
        content = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    // Rejects a size smaller than the box's own header or reaching past `limit`. Comparing against
    // differences keeps at + size from overflowing; a 64-bit size of 2^63 in a 1 KiB file fails
    // here.
    if (size < content - at || size > limit - at) return std::nullopt;
    Box box{};
    std::copy_n(head.begin() + 4, 4, box.type.begin());
    box.content = content;
    box.end = at + size;
    return box;
}

// The image's size is in the ispe properties of meta/iprp/ipco (the largest one: a grid's
// own size, not its tiles'); its depth in the av1C properties.
void read_avif(int fd, std::uint64_t file_size, ImageHeader& header) {
    const auto from_file = [&](std::uint64_t at, std::uint8_t* out, std::size_t n) { return read_at(fd, at, out, n); };
    std::optional<Box> meta;
    std::uint64_t at = 0;
    // Walks top-level boxes until the first meta; a damaged box ends the search and leaves the
    // header without a size.
    for (int step = 0; step < kMaxHeaderSteps && !meta; ++step) {
        const auto box = box_at(at, file_size, from_file);
        if (!box) return;
        if (same(box->type.data(), "meta")) meta = box;
        at = box->end;
    }
    // meta is a full box whose first 4 bytes are version and flags, so less than that cannot hold
    // children.
    if (!meta || meta->end - meta->content > kMaxMetaBox || meta->end - meta->content < 4) return;
    std::vector<std::uint8_t> content(static_cast<std::size_t>(meta->end - meta->content));
    if (!read_at(fd, meta->content, content.data(), content.size())) return;
    // Reads come from the in-memory copy. box_at has already kept each read inside `end`, which
    // never exceeds content.size().
    const auto from_meta = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        std::memcpy(out, content.data() + offset, n);
        return true;
    };
    // Returns the first direct child of the given type in [first, end); a damaged box ends the
    // search.
    const auto child = [&](std::uint64_t first, std::uint64_t end, std::string_view type) -> std::optional<Box> {
        for (std::uint64_t offset = first; offset < end;) {
            const auto box = box_at(offset, end, from_meta);
            if (!box) return std::nullopt;
            if (same(box->type.data(), type)) return box;
            offset = box->end;
        }
        return std::nullopt;
    };
    const auto iprp = child(4, content.size(), "iprp");  // after the full box's version and flags
    if (!iprp) return;
    const auto ipco = child(iprp->content, iprp->end, "ipco");
    if (!ipco) return;
    // A grid lists an ispe for each tile and one for the whole image, so the largest area wins:
    // 512×512 tiles and a 2048×1024 grid give 2048×1024.
    std::uint64_t largest = 0;
    bool wide = false, depth_known = false;
    for (std::uint64_t offset = ipco->content; offset < ipco->end;) {
        const auto box = box_at(offset, ipco->end, from_meta);
        if (!box) break;
        const std::uint8_t* p = content.data() + box->content;
        const std::uint64_t length = box->end - box->content;
        // ispe is a full box: 4 bytes of version and flags, then a 32-bit width and height.
        if (same(box->type.data(), "ispe") && length >= 12) {
            const std::uint32_t w = be32(p + 4), h = be32(p + 8);
            if (std::uint64_t{w} * h > largest) {
                largest = std::uint64_t{w} * h;
                header.width = w;
                header.height = h;
            }
        } else if (same(box->type.data(), "av1C") && length >= 3) {
            depth_known = true;
            // Bit 0x40 of av1C byte 2 is high_bitdepth, so any 10- or 12-bit item makes the image
            // wide.
            wide = wide || (p[2] & 0x40) != 0;
        }
        offset = box->end;
    }
    // Gives four bytes per pixel only when av1C boxes were found and none of them was high-depth;
    // otherwise it gives 8, the widest case.
    header.bytes_per_pixel = depth_known && !wide ? 4 : 8;
}

}  // namespace

std::uint64_t ImageHeader::decoded_bytes() const {
    return saturating_mul(saturating_mul(width, height), bytes_per_pixel);
}

ImageHeader read_image_header(int fd, std::uint64_t file_size, const std::filesystem::path& path) {
    ImageHeader header;
    std::array<std::uint8_t, kSniffBytes> head{};
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, head.size()));
    // An empty file skips the read and sniffs zero bytes, which matches no signature.
    if (count > 0 && !read_at(fd, 0, head.data(), count)) return header;
    header.format = sniff_format(std::span<const std::uint8_t>(head.data(), count));
    if (header.format == ImageFormat::Unknown) header.format = format_from_extension(path);
    switch (header.format) {
    case ImageFormat::Png: read_png(fd, file_size, header); break;
    case ImageFormat::Jpeg: read_jpeg(fd, file_size, header); break;
    case ImageFormat::Webp: read_webp(fd, file_size, header); break;
    case ImageFormat::Avif: read_avif(fd, file_size, header); break;
    default: break;
    }
    // A reader may set one dimension and not the other, or the header may declare 0; both are
    // cleared so that has_size remains the single test.
    if (!header.has_size()) header.width = header.height = 0;
    return header;
}

ImageHeader read_image_header(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test then refuses.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return read_image_header(file.get(), static_cast<std::uint64_t>(st.st_size), path);
}

std::vector<std::uint8_t> read_webp_exif(int fd, std::uint64_t file_size) {
    // One header read per chunk: an animation of many small frames is walked this far.
    constexpr int kMaxChunks = 1 << 16;
    constexpr std::uint64_t kMaxExif = 1ull << 20;
    constexpr std::uint8_t kExifFlag = 0x08;
    std::array<std::uint8_t, 21> head{};
    // Bytes 12..20 must be the extended header, whose flag byte at 20 says whether EXIF exists;
    // without the flag no chunk is walked.
    if (!read_at(fd, 0, head.data(), head.size()) || !same(head.data(), "RIFF") || !same(&head[8], "WEBP") ||
        !same(&head[12], "VP8X") || !(head[20] & kExifFlag))
        return {};
    // The RIFF size counts from offset 8, and the walk ends at that size or at the file's end,
    // whichever comes first.
    const std::uint64_t end = std::min<std::uint64_t>(file_size, 8 + std::uint64_t{le32(&head[4])});
    std::uint64_t at = 12;
    for (int step = 0; step < kMaxChunks && at + 8 <= end; ++step) {
        std::array<std::uint8_t, 8> chunk{};
        if (!read_at(fd, at, chunk.data(), chunk.size())) break;
        const std::uint64_t size = le32(&chunk[4]);
        if (same(chunk.data(), "EXIF")) {
            // Clamped to the chunk's declared size, to what the file still holds and to kMaxExif;
            // a 3 MiB chunk yields its first MiB.
            std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::min({size, end - at - 8, kMaxExif})));
            if (!read_at(fd, at + 8, payload.data(), payload.size())) return {};
            return payload;
        }
        // Chunk data is padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

std::uint64_t largest_plausible_file(const ImageHeader& header) {
    const std::uint64_t factor = header.format == ImageFormat::Jpeg ? 4 : 2;
    // A row's filter byte (PNG) and the widest samples when the header gave no size.
    const std::uint64_t raw = header.has_size() ? saturating_add(header.decoded_bytes(), header.height)
                                                : std::uint64_t{kMaxDecodedBytes} * 2;
    return saturating_add(saturating_mul(raw, factor), kMetadataAllowance);
}

}  // namespace engine
