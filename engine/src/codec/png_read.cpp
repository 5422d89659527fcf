#include <spng.h>

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <optional>
#include <string>

#include "codec/decoders.hpp"
#include "codec/exif.hpp"
#include "codec/limits.hpp"
#include "codec/orientation.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

// Ancillary chunks are cached whole; keep a damaged length field from reserving gigabytes.
constexpr std::size_t kChunkSizeLimit = 64u << 20;
constexpr std::size_t kChunkCacheLimit = 128u << 20;

struct CtxFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::unexpected<Error> spng_failure(int code) { return fail(texts::fill(texts::kDecodeFailed, spng_strerror(code))); }

struct Target {
    PixelLayout layout;
    int format;
    int flags;
};

// The output keeps the file's own colour type and depth; tRNS becomes an alpha channel.
Target target_for(const spng_ihdr& ihdr, bool has_trns) {
    const bool wide = ihdr.bit_depth == 16;
    switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        if (has_trns) return wide ? Target{PixelLayout::GreyAlpha16, SPNG_FMT_GA16, SPNG_DECODE_TRNS}
                                  : Target{PixelLayout::GreyAlpha8, SPNG_FMT_GA8, SPNG_DECODE_TRNS};
        return wide ? Target{PixelLayout::Grey16, SPNG_FMT_PNG, 0} : Target{PixelLayout::Grey8, SPNG_FMT_G8, 0};
    case SPNG_COLOR_TYPE_TRUECOLOR:
        if (has_trns) return wide ? Target{PixelLayout::Rgba16, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS}
                                  : Target{PixelLayout::Rgba8, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS};
        return wide ? Target{PixelLayout::Rgb16, SPNG_FMT_PNG, 0} : Target{PixelLayout::Rgb8, SPNG_FMT_RGB8, 0};
    case SPNG_COLOR_TYPE_INDEXED:
        return has_trns ? Target{PixelLayout::Rgba8, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS}
                        : Target{PixelLayout::Rgb8, SPNG_FMT_RGB8, 0};
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return {wide ? PixelLayout::GreyAlpha16 : PixelLayout::GreyAlpha8, SPNG_FMT_PNG, 0};
    default:
        return {wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8, SPNG_FMT_PNG, 0};
    }
}

std::uint32_t read_be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

/// A checksum error in a critical chunk (IHDR, PLTE, IDAT, IEND) damages the image: the
/// reader may stop before an IDAT's checksum once it has its pixels, so every critical
/// chunk is checked here first. Ancillary chunks are the reader's to skip; a broken
/// structure is left for the reader to report.
Result<void> check_critical_crcs(std::span<const std::uint8_t> data) {
    constexpr std::size_t kSignature = 8;
    std::size_t at = kSignature;
    while (at + 12 <= data.size()) {
        const std::uint32_t length = read_be32(&data[at]);
        if (length > data.size() - at - 12) break;
        const std::uint8_t* type = &data[at + 4];
        const bool critical = (type[0] & 0x20) == 0;
        if (critical) {
            const std::uint32_t stored = read_be32(type + 4 + length);
            if (libdeflate_crc32(0, type, 4 + std::size_t{length}) != stored) {
                const std::string name(reinterpret_cast<const char*>(type), 4);
                return fail(texts::fill(texts::kDecodeFailed, texts::fill(texts::kPngBadCrc, name)));
            }
        }
        if (std::equal(type, type + 4, "IEND")) break;
        at += 12 + std::size_t{length};
    }
    return {};
}

bool has_chunk(std::span<const std::uint8_t> data, const char (&name)[5]) {
    constexpr std::size_t kSignature = 8;
    std::size_t at = kSignature;
    while (at + 12 <= data.size()) {
        const std::uint32_t length = read_be32(&data[at]);
        if (length > data.size() - at - 12) break;
        if (std::equal(name, name + 4, &data[at + 4])) return true;
        at += 12 + std::size_t{length};
    }
    return false;
}

/// The reader with the header read and checked, and the layout the pixels come out in.
struct Opened {
    std::unique_ptr<spng_ctx, CtxFree> ctx;
    spng_ihdr ihdr{};
    Target target{};
};

Result<Opened> open_png(std::span<const std::uint8_t> data) {
    Opened png{std::unique_ptr<spng_ctx, CtxFree>(spng_ctx_new(0))};
    spng_ctx* ctx = png.ctx.get();
    if (!ctx) return spng_failure(SPNG_EMEM);
    spng_set_chunk_limits(ctx, kChunkSizeLimit, kChunkCacheLimit);
    if (int rc = spng_set_png_buffer(ctx, data.data(), data.size())) return spng_failure(rc);

    if (int rc = spng_get_ihdr(ctx, &png.ihdr)) return spng_failure(rc);
    if (auto crcs = check_critical_crcs(data); !crcs) return std::unexpected(crcs.error());
    // Refuse a huge header before reading further chunks; tRNS can only widen the layout.
    const PixelLayout plain = target_for(png.ihdr, false).layout;
    if (auto ok = check_decode_limit(png.ihdr.width, png.ihdr.height, channel_count(plain) * bytes_per_sample(plain)); !ok)
        return std::unexpected(ok.error());
    spng_trns trns{};
    const int trns_rc = spng_get_trns(ctx, &trns);
    if (trns_rc != 0 && trns_rc != SPNG_ECHUNKAVAIL) return spng_failure(trns_rc);
    png.target = target_for(png.ihdr, trns_rc == 0);
    return png;
}

}  // namespace

Result<DecodedImage> decode_png(std::span<const std::uint8_t> data) {
    auto png = open_png(data);
    if (!png) return std::unexpected(std::move(png.error()));
    spng_ctx* ctx = png->ctx.get();
    const Target target = png->target;

    auto image = allocate_image(png->ihdr.width, png->ihdr.height, target.layout);
    if (!image) return std::unexpected(image.error());
    std::size_t expected = 0;
    if (int rc = spng_decoded_image_size(ctx, target.format, &expected)) return spng_failure(rc);
    if (expected != image->pixels.size()) return spng_failure(SPNG_EINTERNAL);
    if (int rc = spng_decode_image(ctx, image->pixels.data(), image->pixels.size(), target.format, target.flags))
        return spng_failure(rc);

    int orientation = 1;
    spng_exif exif{};
    if (spng_get_exif(ctx, &exif) == 0 && exif.data)
        orientation = exif_orientation({reinterpret_cast<const std::uint8_t*>(exif.data), exif.length});
    return apply_orientation(std::move(*image), orientation);
}

Result<std::optional<RowStream>> png_row_stream(std::span<const std::uint8_t> data, std::uint32_t max_dimension) {
    auto png = open_png(data);
    if (!png) return std::unexpected(std::move(png.error()));
    const Target target = png->target;
    const spng_ihdr& ihdr = png->ihdr;
    // Whole-image cases: interlaced rows come pass by pass, an EXIF block may turn the
    // image (and may follow the pixels), and an image the encoder refuses must still
    // fail on its pixels first, as it does when decoded whole. Wide samples are rare.
    const bool eight_bit = bytes_per_sample(target.layout) == 1;
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE || !eight_bit || has_chunk(data, "eXIf") ||
        ihdr.width > max_dimension || ihdr.height > max_dimension)
        return std::optional<RowStream>{};
    if (auto ok = check_decode_limit(ihdr.width, ihdr.height, channel_count(target.layout)); !ok)
        return std::unexpected(ok.error());
    if (int rc = spng_decode_image(png->ctx.get(), nullptr, 0, target.format, target.flags | SPNG_DECODE_PROGRESSIVE))
        return spng_failure(rc);

    RowStream stream{ihdr.width, ihdr.height, target.layout, {}};
    const std::size_t row_bytes = static_cast<std::size_t>(ihdr.width) * channel_count(target.layout);
    stream.read = [ctx = std::shared_ptr<spng_ctx>(std::move(png->ctx)), row_bytes](std::uint32_t rows,
                                                                                     std::uint8_t* out) -> Result<void> {
        for (std::uint32_t k = 0; k < rows; ++k) {
            const int rc = spng_decode_row(ctx.get(), out + k * row_bytes, row_bytes);
            // The last row's answer is SPNG_EOI.
            if (rc != 0 && rc != SPNG_EOI) return spng_failure(rc);
        }
        return {};
    };
    return std::optional<RowStream>(std::move(stream));
}

}  // namespace engine
