/*
 * Feeds the PNG reader and optimiser with damaged copies of three encoder-written files. Each of
 * 1500 rounds changes one to three bytes past the signature, sometimes truncates the file, and
 * then recomputes every chunk CRC so that the damage reaches past the CRC check. Each file the
 * reader accepts must optimise, read back, and show the same pixels as the damaged input.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "png/optimize.hpp"
#include "png/read/chunks.hpp"
#include "png/read/read_png.hpp"
#include "png_helpers.hpp"

namespace engine::png {
namespace {

using namespace test;

// Recomputes every CRC so that a mutation reaches the code behind the CRC check.
Bytes mend_crcs(Bytes file) {
    // Starts after the 8-byte signature; each chunk takes 12 bytes plus its data (length, type,
    // data, CRC).
    std::size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const std::size_t length = read_be32(file.data() + pos);
        // A length that runs past the end stops the walk, leaving a truncated last chunk as it is;
        // the loop guard keeps the subtraction from wrapping.
        if (length > file.size() - pos - 12) break;
        const std::uint32_t crc = libdeflate_crc32(0, file.data() + pos + 4, length + 4);
        for (int i = 0; i < 4; ++i) file[pos + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
    return file;
}

struct Seed {
    const char* name;
    Bytes file;
};

std::vector<Seed> seeds() {
    engine::test::PngOptions interlaced;
    interlaced.interlaced = true;
    engine::test::PngOptions palette;
    palette.palette = true;
    palette.bit_depth = 4;
    const auto few = make_decoded(9, 7, PixelLayout::Rgba8, [](std::uint32_t x, std::uint32_t y) {
        return rgba8((x % 3) * 100, (y % 2) * 200, 7, (x + y) % 4 ? 255 : 0);
    });
    return {
        {"rgba16_interlaced", engine::test::png_bytes(engine::test::gradient(7, 5, PixelLayout::Rgba16), interlaced)},
        {"grey_alpha8", engine::test::png_bytes(engine::test::gradient(6, 6, PixelLayout::GreyAlpha8))},
        {"palette4", engine::test::png_bytes(few, palette)},
    };
}

class Mutations : public ::testing::TestWithParam<Seed> {};

// The fuzz target's property over a fixed set of byte changes: the reader never fails
// other than by an error, and whatever it reads optimises to a file of the same pixels.
TEST_P(Mutations, ReadableFilesOptimiseToTheSamePixels) {
    const Bytes& seed = GetParam().file;
    // A fixed xorshift32 seed makes every run apply the same mutations.
    std::uint32_t state = 2463534242u;
    int readable = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes file = seed;
        const int changes = 1 + round % 3;
        for (int c = 0; c < changes; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Offsets start at 8, so the signature is never changed.
            const std::size_t at = 8 + state % (file.size() - 8);
            // Odd rounds flip one bit, chosen by the state's top three bits (0 to 7); even rounds
            // overwrite the byte with the state's top byte.
            file[at] = static_cast<std::uint8_t>(round % 2 ? file[at] ^ (1u << (state >> 29)) : state >> 24);
        }
        // Every fifth round also cuts the file to a length from 8 up to one byte short, after the
        // byte changes.
        if (round % 5 == 0) file.resize(8 + state % (file.size() - 8));
        file = mend_crcs(std::move(file));
        auto input = read_png(file);
        if (!input) continue;
        ++readable;
        auto output = optimize_png(file, optimize_options());
        ASSERT_TRUE(output) << "round " << round << ": " << output.error().message;
        auto again = read_png(*output);
        ASSERT_TRUE(again) << "round " << round << ": " << again.error().message;
        ASSERT_TRUE(same_look(pixels_of(*input), pixels_of(*again))) << "round " << round;
    }
    // Fails if almost every mutant was rejected, since the optimiser checks would then never have
    // run.
    EXPECT_GT(readable, 10) << "no mutation was readable: the test lost its reach";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Mutations, ::testing::ValuesIn(seeds()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace engine::png
