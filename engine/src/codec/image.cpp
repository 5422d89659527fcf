/*
 * Converts decoded images in any of the ten layouts to 8-bit RGB or RGBA, and tells whether any
 * pixel is transparent. Each sample is read through SampleReader, which scales 16-bit and float
 * samples to 8 bits. The whole-image converters allocate a zeroed output and call the row
 * converters for every row. Every loop stops at usable_pixels, so a pixel buffer shorter than its
 * dimensions claim is never read past.
 */
#include "codec/image.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engine {

std::size_t channel_count(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Grey8:
    case PixelLayout::Grey16: return 1;
    case PixelLayout::GreyAlpha8:
    case PixelLayout::GreyAlpha16: return 2;
    case PixelLayout::Rgb8:
    case PixelLayout::Rgb16:
    case PixelLayout::Rgb32F: return 3;
    case PixelLayout::Rgba8:
    case PixelLayout::Rgba16:
    case PixelLayout::Rgba32F: return 4;
    }
    // Reached only for a value outside the enumerators.
    return 4;
}

std::size_t bytes_per_sample(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Grey8:
    case PixelLayout::GreyAlpha8:
    case PixelLayout::Rgb8:
    case PixelLayout::Rgba8: return 1;
    case PixelLayout::Grey16:
    case PixelLayout::GreyAlpha16:
    case PixelLayout::Rgb16:
    case PixelLayout::Rgba16: return 2;
    case PixelLayout::Rgb32F:
    case PixelLayout::Rgba32F: return 4;
    }
    return 1;
}

bool has_alpha_channel(PixelLayout layout) {
    const std::size_t channels = channel_count(layout);
    return channels == 2 || channels == 4;
}

namespace {

// Rounds like the usual (v * 255 + 32767) / 65535 so that v8 * 257 comes back as v8.
std::uint8_t from16(std::uint16_t v) { return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * 255u + 32767u) / 65535u); }

// For example, 0.5 gives 0.5 × 255 + 0.5 = 128.0, which truncates to 128; anything above 1 gives
// 255 and anything negative gives 0.
std::uint8_t from_float(float v) {
    // NaN compares false both ways and ends as 0.
    const float clamped = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

// Reads channel c of pixel i as 8 bits.
struct SampleReader {
    const std::uint8_t* data;
    std::size_t bytes;

    // `index` counts samples, not bytes, so the byte offset is index × bytes. Wider samples are
    // copied with memcpy because the buffer need not be aligned for them.
    std::uint8_t at(std::size_t index) const {
        if (bytes == 1) return data[index];
        if (bytes == 2) {
            std::uint16_t v;
            std::memcpy(&v, data + index * 2, 2);
            return from16(v);
        }
        float f;
        std::memcpy(&f, data + index * 4, 4);
        return from_float(f);
    }
};

std::size_t pixel_count(const DecodedImage& image) {
    // Width is widened before multiplying, so 65536 × 65536 does not wrap in 32 bits where size_t
    // is 64-bit.
    return static_cast<std::size_t>(image.width) * image.height;
}

// width × height × channels, or 0 when that overflows: such an image cannot be real.
std::size_t output_bytes(const DecodedImage& image, std::size_t channels) {
    const std::size_t pixels = pixel_count(image);
    // channels is 3 or 4 at every call, so the division is defined.
    return pixels > SIZE_MAX / channels ? 0 : pixels * channels;
}

// The pixel buffer may be shorter than width × height claims only through a caller's
// mistake; never read past it.
std::size_t usable_pixels(const DecodedImage& image) {
    const std::size_t bpp = image.bytes_per_pixel();
    // For example, a 10×10 Rgb16 image (6 bytes per pixel) holding 300 bytes gives 50 pixels.
    return std::min(pixel_count(image), bpp == 0 ? 0 : image.pixels.size() / bpp);
}

}  // namespace

void to_rgba8_rows(const DecodedImage& image, std::uint32_t first_row, std::uint32_t rows, std::uint8_t* out) {
    // These are pixel indices of the strip, and `out` is written from its start at (i - first) ×
    // 4. A strip at or past the bottom gives end ≤ first and writes nothing.
    const std::size_t first = static_cast<std::size_t>(first_row) * image.width;
    const std::size_t end = std::min(usable_pixels(image), first + static_cast<std::size_t>(rows) * image.width);
    const std::size_t channels = channel_count(image.layout);
    const SampleReader in{image.pixels.data(), bytes_per_sample(image.layout)};
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t base = i * channels;
        std::uint8_t* px = out + (i - first) * 4;
        // Grey and grey-alpha copy the grey sample into R, G and B.
        if (channels <= 2) {
            px[0] = px[1] = px[2] = in.at(base);
            px[3] = channels == 2 ? in.at(base + 1) : 255;
        } else {
            px[0] = in.at(base);
            px[1] = in.at(base + 1);
            px[2] = in.at(base + 2);
            px[3] = channels == 4 ? in.at(base + 3) : 255;
        }
    }
}

void to_rgb8_rows(const DecodedImage& image, std::uint32_t first_row, std::uint32_t rows, std::uint8_t* out) {
    const std::size_t first = static_cast<std::size_t>(first_row) * image.width;
    const std::size_t end = std::min(usable_pixels(image), first + static_cast<std::size_t>(rows) * image.width);
    const std::size_t channels = channel_count(image.layout);
    const SampleReader in{image.pixels.data(), bytes_per_sample(image.layout)};
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t base = i * channels;
        // Same walk as the RGBA version, three bytes per pixel; any alpha sample is skipped.
        std::uint8_t* px = out + (i - first) * 3;
        if (channels <= 2) {
            px[0] = px[1] = px[2] = in.at(base);
        } else {
            px[0] = in.at(base);
            px[1] = in.at(base + 1);
            px[2] = in.at(base + 2);
        }
    }
}

std::vector<std::uint8_t> to_rgba8(const DecodedImage& image) {
    // Zero-filled, so pixels past usable_pixels stay 0. An overflowing size gives an empty vector
    // and nothing is converted.
    std::vector<std::uint8_t> out(output_bytes(image, 4), 0);
    if (!out.empty()) to_rgba8_rows(image, 0, image.height, out.data());
    return out;
}

std::vector<std::uint8_t> to_rgb8(const DecodedImage& image) {
    std::vector<std::uint8_t> out(output_bytes(image, 3), 0);
    if (!out.empty()) to_rgb8_rows(image, 0, image.height, out.data());
    return out;
}

bool has_transparency(const DecodedImage& image) {
    const std::size_t n = usable_pixels(image);
    switch (image.layout) {
    // 8-bit and 16-bit RGBA compare the raw alpha with full scale, so a 16-bit alpha of 65534
    // counts as transparent.
    case PixelLayout::Rgba8:
        for (std::size_t i = 0; i < n; ++i)
            if (image.pixels[i * 4 + 3] != 255) return true;
        return false;
    case PixelLayout::Rgba16:
        for (std::size_t i = 0; i < n; ++i) {
            std::uint16_t a;
            std::memcpy(&a, image.pixels.data() + i * 8 + 6, 2);
            if (a != 65535) return true;
        }
        return false;
    case PixelLayout::GreyAlpha8:
    case PixelLayout::GreyAlpha16:
    case PixelLayout::Rgba32F: {
        // Scaled to 8 bits first, so an alpha that rounds to 255 counts as opaque.
        const std::size_t channels = channel_count(image.layout);
        const SampleReader in{image.pixels.data(), bytes_per_sample(image.layout)};
        for (std::size_t i = 0; i < n; ++i)
            if (in.at(i * channels + channels - 1) != 255) return true;
        return false;
    }
    // Layouts without alpha are always opaque.
    default: return false;
    }
}

}  // namespace engine
