#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "codec/decode.hpp"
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
namespace {
std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};
void note(std::size_t size) {
    if (!g_tracking.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) noexcept {
    note(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    note(count && size > SIZE_MAX / count ? SIZE_MAX : count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    note(size);
    return __libc_realloc(p, size);
}
}
#endif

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
#if SABLEFIN_TRACK_ALLOCATIONS
    g_largest = 0;
    g_tracking = true;
#endif
    auto decoded = decode_image(dir / c.file_name);
#if SABLEFIN_TRACK_ALLOCATIONS
    g_tracking = false;
    EXPECT_LT(g_largest.load(), std::size_t{64} << 20) << "largest single allocation";
#endif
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
