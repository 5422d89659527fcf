// Command-line front end of the PNG output for bench/png-bench.sh (not part of engine):
//   png-tool lossless IN OUT            the lossless optimiser alone
//   png-tool palette IN OUT FACTOR      the palette candidate (quantise, dither, optimise)
//   png-tool compress IN OUT PRESET     the whole PNG output (web, balanced or max)
// Prints the milliseconds the step took.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/compress_png.hpp"
#include "png/dither.hpp"
#include "png/encode.hpp"
#include "png/optimize.hpp"
#include "png/read/read_png.hpp"

using namespace engine;

namespace {

// The whole file is read into memory, and a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The result is the stream's state after the write, which is false if opening or writing failed.
bool save(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Each channel from pixel_rgba16 keeps only its high byte, so 0xABCD becomes 0xAB. Rows are
// emitted top to bottom, four bytes per pixel.
std::vector<std::uint8_t> rgba8(const png::PngImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            for (std::uint16_t v : png::pixel_rgba16(image, x, y)) out.push_back(static_cast<std::uint8_t>(v >> 8));
    return out;
}

DecodedImage decoded(const png::PngImage& image) {
    // Sixteen-bit images keep their full depth as Rgba16, while every other depth is reduced to
    // Rgba8.
    const bool wide = image.bit_depth == 16;
    DecodedImage out{image.width, image.height, wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8, {}};
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            for (std::uint16_t v : png::pixel_rgba16(image, x, y)) {
                if (!wide) {
                    out.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
                } else {
                    std::uint8_t b[2];
                    // The copy takes the value's bytes in host byte order, so on a little-endian
                    // host 0xABCD is stored as CD then AB.
                    std::memcpy(b, &v, 2);
                    out.pixels.insert(out.pixels.end(), b, b + 2);
                }
            }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: png-tool lossless|palette|compress IN OUT [FACTOR|PRESET]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const auto input = load(argv[2]);
    // The input file is read before the clock starts, so the printed time covers decoding and
    // encoding only.
    const auto start = std::chrono::steady_clock::now();
    // The result starts as a failure, so an unknown mode, or palette or compress without a fourth
    // argument, ends with this error and exit 1.
    Result<std::vector<std::uint8_t>> out = fail("unknown mode");
    if (mode == "lossless") {
        // The lossless mode works on the file's bytes without decoding them first.
        out = png::optimize_png(input, png::optimize_options());
    } else {
        auto image = png::read_png(input);
        if (!image) {
            std::fprintf(stderr, "%s\n", image.error().message.c_str());
            return 1;
        }
        if (mode == "palette" && argc > 4) {
            // A factor that is not a number becomes 0 through atoi.
            const auto q = png::quantize_with_dither(rgba8(*image), image->width, image->height, std::atoi(argv[4]));
            auto indexed = png::encode_palette_png(image->width, image->height, q.palette, q.indices);
            // A failed palette encode is passed on unchanged as the result.
            out = indexed ? png::optimize_png(*indexed, png::optimize_options()) : indexed;
        } else if (mode == "compress" && argc > 4) {
            const std::string p = argv[4];
            // Any preset name other than web or max selects Balanced.
            const auto preset = p == "web" ? CompressionPreset::Web
                                : p == "max" ? CompressionPreset::Max : CompressionPreset::Balanced;
            out = compress_png(decoded(*image), preset);
        }
    }
    // The time is taken before the result is checked, but it is printed only after the output was
    // saved.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!out) {
        std::fprintf(stderr, "%s\n", out.error().message.c_str());
        return 1;
    }
    if (!save(argv[3], *out)) return 1;
    std::printf("%.1f\n", ms);
    return 0;
}
