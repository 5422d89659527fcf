#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <functional>
#include <ostream>
#include <string>

#include "codec/decode.hpp"
#include "codec/header.hpp"
#include "codec/orientation.hpp"
#include "codec/limits.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

// Records the largest single heap request, from our code and from the C libraries alike,
// by standing in front of glibc's allocator. The sanitizers bring their own allocator,
// so there the size checks are skipped and only the error is tested.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SABLEFIN_TRACK_ALLOCATIONS 0
#else
#define SABLEFIN_TRACK_ALLOCATIONS 1
#endif

#if SABLEFIN_TRACK_ALLOCATIONS
// Also the peak of the heap in use while tracking (blocks freed then that were taken
// before only lower it).
namespace {
std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
void note(std::size_t size) {
    if (!g_tracking.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void taken(void* p) {
    if (!p || !g_tracking.load(std::memory_order_relaxed)) return;
    const std::int64_t live = g_live += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t seen = g_peak.load(std::memory_order_relaxed);
    while (live > seen && !g_peak.compare_exchange_weak(seen, live)) {
    }
}
void given_back(void* p) {
    if (p && g_tracking.load(std::memory_order_relaxed)) g_live -= static_cast<std::int64_t>(malloc_usable_size(p));
}
void start_tracking() {
    g_largest = 0;
    g_live = 0;
    g_peak = 0;
    g_tracking = true;
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t size) noexcept {
    note(size);
    void* p = __libc_malloc(size);
    taken(p);
    return p;
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    note(count && size > SIZE_MAX / count ? SIZE_MAX : count * size);
    void* p = __libc_calloc(count, size);
    taken(p);
    return p;
}
void* realloc(void* p, std::size_t size) noexcept {
    note(size);
    given_back(p);
    void* q = __libc_realloc(p, size);
    taken(q);
    return q;
}
void free(void* p) noexcept {
    given_back(p);
    __libc_free(p);
}
}
#endif

namespace {

constexpr bool kTracksAllocations = SABLEFIN_TRACK_ALLOCATIONS;

/// A decode with what it took from the heap: its largest single request and the peak in
/// use (both zero where allocations are not tracked).
struct TrackedDecode {
    Result<DecodedImage> decoded;
    std::size_t largest = 0;
    std::int64_t peak = 0;
};

TrackedDecode decode_tracked(const std::filesystem::path& path) {
#if SABLEFIN_TRACK_ALLOCATIONS
    start_tracking();
    TrackedDecode tracked{decode_image(path)};
    g_tracking = false;
    tracked.largest = g_largest.load();
    tracked.peak = g_peak.load();
    return tracked;
#else
    return {decode_image(path)};
#endif
}

}  // namespace

namespace {

// Replaces the 32-bit big-endian width and height that follow `tag` in the file.
Bytes with_size_after(Bytes bytes, std::string_view tag, std::size_t skip, std::uint32_t w, std::uint32_t h, bool be) {
    auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    if (at == bytes.end()) return bytes;
    std::size_t pos = static_cast<std::size_t>(at - bytes.begin()) + tag.size() + skip;
    for (std::uint32_t v : {w, h})
        for (int i = 0; i < 4; ++i) bytes[pos++] = static_cast<std::uint8_t>(be ? v >> (24 - 8 * i) : v >> (8 * i));
    return bytes;
}

Bytes jpeg_claiming(std::uint16_t w, std::uint16_t h) {
    Bytes jpeg = jpeg_bytes(gradient(16, 16, PixelLayout::Rgb8));
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    return jpeg;
}

// An extended WebP whose canvas claims w×h (stored as 24-bit values minus one).
Bytes webp_canvas_claiming(std::uint32_t w, std::uint32_t h) {
    Bytes webp = webp_bytes(gradient(16, 16, PixelLayout::Rgb8), {.exif_orientation = 1});
    const std::size_t canvas = 12 + 8 + 4;  // RIFF header, VP8X chunk header, flags
    for (int i = 0; i < 3; ++i) {
        webp[canvas + i] = static_cast<std::uint8_t>((w - 1) >> (8 * i));
        webp[canvas + 3 + i] = static_cast<std::uint8_t>((h - 1) >> (8 * i));
    }
    return webp;
}

}  // namespace

struct HugeHeaderCase {
    const char* name;
    const char* file_name;
    std::function<Bytes()> file;
    bool mentions_limit;  // our check answers, not a library's own refusal
};

void PrintTo(const HugeHeaderCase& c, std::ostream* os) { *os << c.name; }

class HugeHeader : public testing::TestWithParam<HugeHeaderCase> {};

TEST_P(HugeHeader, FailsBeforeAnyLargeAllocation) {
    const auto& c = GetParam();
    TempDir dir;
    write_file(dir / c.file_name, c.file());
    const auto [decoded, largest, peak] = decode_tracked(dir / c.file_name);
    if (kTracksAllocations) {
        EXPECT_LT(largest, std::size_t{64} << 20) << "largest single allocation";
    }
    ASSERT_FALSE(decoded);
    const std::string& message = decoded.error().message;
    EXPECT_EQ(message.rfind("Format error decoding image: ", 0), 0u) << message;
    if (c.mentions_limit) {
        EXPECT_NE(message.find("512 MiB decoding limit"), std::string::npos) << message;
    }
}

const HugeHeaderCase kHugeHeaderCases[] = {
    {"png_100000_square", "a.png", [] { return png_header_only(100000, 100000); }, true},
    {"png_just_over_limit", "a.png", [] { return png_header_only(8193, 16384); }, true},  // RGBA8: 512 MiB + 64 KiB
    {"png_largest_header_values", "a.png", [] { return png_header_only(0x7FFFFFFF, 0x7FFFFFFF); }, false},
    {"jpeg_65000_square", "a.jpg", [] { return jpeg_claiming(65000, 65000); }, true},
    {"webp_canvas_100000_square", "a.webp", [] { return webp_canvas_claiming(100000, 100000); }, false},
    {"avif_100000_square", "a.avif",
     [] { return with_size_after(avif_bytes(gradient(16, 16, PixelLayout::Rgb8)), "ispe", 4, 100000, 100000, true); }, false},
};

INSTANTIATE_TEST_SUITE_P(Codec, HugeHeader, testing::ValuesIn(kHugeHeaderCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CodecLimits, PixelBytesAreCheckedWithoutOverflow) {
    EXPECT_EQ(checked_pixel_bytes(100000, 100000, 4), std::optional<std::size_t>(40'000'000'000ull));
    EXPECT_EQ(checked_pixel_bytes(0xFFFFFFFFull, 0xFFFFFFFFull, 8), std::nullopt);
    EXPECT_EQ(checked_pixel_bytes(0, 0xFFFFFFFFull, 8), std::optional<std::size_t>(0));

    // The limit is inclusive: exactly 512 MiB is allowed, one pixel row more is not.
    EXPECT_TRUE(check_decode_limit(8192, 16384, 4));
    EXPECT_FALSE(check_decode_limit(8192, 16385, 4));
    EXPECT_FALSE(check_decode_limit(0, 16, 4));
}

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

/// The file grown to `size` bytes by a sparse tail of zeros, without writing them.
void grow_sparse(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

struct TailCase {
    const char* name;
    const char* file_name;
    std::function<Bytes()> file;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

const TailCase kTailCases[] = {
    {"png", "a.png", [] { return png_bytes(gradient(64, 48, PixelLayout::Rgb8)); }},
    {"png_16bit_alpha", "a.png", [] { return png_bytes(gradient(64, 48, PixelLayout::Rgba16)); }},
    {"jpeg", "a.jpg", [] { return jpeg_bytes(gradient(64, 48, PixelLayout::Rgb8)); }},
    {"webp", "a.webp", [] { return webp_bytes(gradient(64, 48, PixelLayout::Rgb8)); }},
    {"webp_extended", "a.webp", [] { return webp_bytes(gradient(64, 48, PixelLayout::Rgba8), {.exif_orientation = 1}); }},
    {"avif", "a.avif", [] { return avif_bytes(gradient(64, 48, PixelLayout::Rgb8)); }},
};

class HugeFile : public testing::TestWithParam<TailCase> {};

// A small image at the start of a gigabyte file: refused from its header, not read whole.
TEST_P(HugeFile, AroundASmallImageIsRefusedUnread) {
    const auto& c = GetParam();
    TempDir dir;
    write_file(dir / c.file_name, c.file());
    ASSERT_TRUE(decode_image(dir / c.file_name)) << "the image alone";
    grow_sparse(dir / c.file_name, kGiB);
    const auto [decoded, largest, peak] = decode_tracked(dir / c.file_name);
    if (kTracksAllocations) {
        EXPECT_LT(largest, std::size_t{1} << 20) << "largest single allocation";
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message,
              "Format error decoding image: File of 1073741824 bytes is too large for an image of 64x48 pixels");
}

INSTANTIATE_TEST_SUITE_P(Codec, HugeFile, testing::ValuesIn(kTailCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Data after the image's end is legal: a tail within the bound still decodes.
TEST(HugeFile, AModestTailAfterTheImageIsAccepted) {
    for (const auto& c : {kTailCases[0], kTailCases[2], kTailCases[3]}) {
        TempDir dir;
        write_file(dir / c.file_name, c.file());
        grow_sparse(dir / c.file_name, std::filesystem::file_size(dir / c.file_name) + (1u << 20));
        const auto decoded = decode_image(dir / c.file_name);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        EXPECT_EQ(decoded->width, 64u) << c.name;
    }
}

// An animation is shown as its first frame, which a long file is read only as far as.
TEST(HugeFile, AnAnimationIsReadOnlyToItsFirstFrame) {
    TempDir dir;
    write_file(dir / "a.webp", animated_webp_bytes({gradient(64, 48, PixelLayout::Rgba8), solid(64, 48, PixelLayout::Rgba8, {9, 9, 9, 255})}));
    grow_sparse(dir / "a.webp", kGiB);
    const auto [decoded, largest, peak] = decode_tracked(dir / "a.webp");
    if (kTracksAllocations) {
        EXPECT_LT(largest, std::size_t{128} << 20) << "largest single allocation";
    }
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->pixels, gradient(64, 48, PixelLayout::Rgba8).pixels);
}

namespace {

/// The animation written with a chunk of `gap` zero bytes (sparse) just before its EXIF chunk.
void write_with_long_chunk_before_exif(const std::filesystem::path& path, const Bytes& file, std::uint32_t gap) {
    const std::size_t exif = file.size() - (8 + exif_payload(1).size());
    Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(exif));
    head.insert(head.end(), {'J', 'U', 'N', 'K'});
    for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(gap >> (8 * i)));
    const std::size_t tail = file.size() - exif;
    const std::uint32_t riff = static_cast<std::uint32_t>(head.size() + gap + tail - 8);
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(::pwrite(fd, file.data() + exif, tail, static_cast<off_t>(head.size() + gap)), static_cast<ssize_t>(tail));
    ::close(fd);
}

}  // namespace

// The animation's EXIF chunk comes after its frames, in the part of a long file left
// unread: the orientation is found all the same, whether a tail follows the file's
// chunks or a long chunk stands between the frames and the EXIF chunk (as 80 MiB of
// frames would).
TEST(HugeFile, AnAnimationReadToItsFirstFrameKeepsItsOrientation) {
    const DecodedImage frame = gradient(64, 48, PixelLayout::Rgba8);
    const std::vector<DecodedImage> frames = {frame, solid(64, 48, PixelLayout::Rgba8, {9, 9, 9, 255})};
    struct Case {
        const char* name;
        std::uint16_t orientation;
        bool long_chunk;  // else a sparse tail
    };
    for (const Case& c : {Case{"tail_turned", 6, false}, Case{"tail_half_turn", 3, false}, Case{"long_chunk_turned", 8, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes file = animated_webp_bytes(frames, {.exif_orientation = c.orientation});
        if (c.long_chunk) {
            write_with_long_chunk_before_exif(dir / "a.webp", file, 80u << 20);
        } else {
            write_file(dir / "a.webp", file);
            grow_sparse(dir / "a.webp", kGiB);
        }
        ASSERT_GT(std::filesystem::file_size(dir / "a.webp"), largest_plausible_file(read_image_header(dir / "a.webp")));
        const auto decoded = decode_image(dir / "a.webp");
        ASSERT_TRUE(decoded) << decoded.error().message;
        const DecodedImage expected = apply_orientation(frame, c.orientation);
        EXPECT_EQ(decoded->width, expected.width);
        EXPECT_EQ(decoded->height, expected.height);
        EXPECT_EQ(decoded->pixels, expected.pixels);
    }
}

// A small first frame on a huge canvas: the canvas is the one full-size buffer (the
// library's compositor keeps two canvases, and a copy came on top).
TEST(AnimatedWebp, FirstFrameIsDecodedIntoTheCanvasAlone) {
    constexpr std::uint32_t kWidth = 4000, kHeight = 3000, kX = 100, kY = 50;
    const DecodedImage frame = gradient(16, 12, PixelLayout::Rgba8);
    TempDir dir;
    write_file(dir / "a.webp", animated_webp_bytes({frame, solid(16, 12, PixelLayout::Rgba8, {9, 9, 9, 255})},
                                                   {.width = kWidth, .height = kHeight, .x = kX, .y = kY}));
    const auto [decoded, largest, peak] = decode_tracked(dir / "a.webp");
    const std::int64_t canvas = std::int64_t{kWidth} * kHeight * 4;
    if (kTracksAllocations) {
        EXPECT_LT(peak, canvas + canvas / 8) << "peak heap in use while decoding";
    }
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->width, kWidth);
    ASSERT_EQ(decoded->height, kHeight);
    ASSERT_EQ(decoded->layout, PixelLayout::Rgba8);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const auto* p = decoded->pixels.data() + (std::size_t{y} * kWidth + x) * 4;
        return std::vector<std::uint8_t>(p, p + 4);
    };
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const auto* want = frame.pixels.data() + (std::size_t{y} * frame.width + x) * 4;
            ASSERT_EQ(pixel(kX + x, kY + y), std::vector<std::uint8_t>(want, want + 4)) << x << "," << y;
        }
    // The rest of the canvas is transparent.
    for (const auto& [x, y] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {kX - 1, kY}, {kX + 16, kY + 11},
                               {kX, kY + 12}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(pixel(x, y), std::vector<std::uint8_t>(4, 0)) << x << "," << y;
}

}  // namespace
