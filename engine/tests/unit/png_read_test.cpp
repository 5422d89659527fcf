/*
 * Checks read_png three ways. A parameterised suite builds an image for each mix of layout, bit
 * depth, palette, transparency key and interlacing, writes it with png_bytes, and expects
 * read_png's size, interlace flag and pixels to match reference_decode. One test checks that
 * ancillary chunks are kept on either side of the image data. A second suite hands read_png chunk
 * sequences built with file_of and expects a failure whose message contains a given fragment. A
 * last test shows that the undamaged base of those sequences reads.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "png/read/read_png.hpp"
#include "png_helpers.hpp"

namespace engine::png {
namespace {

using namespace test;

// One row of the table below: the whole case goes to png_options_of and to busy_colour, and name
// becomes the test's name through the suite's name generator, so each name must be unique and use
// only letters, digits and underscores.
struct ReadCase {
    const char* name;
    PixelLayout layout;
    int bit_depth;  // 0: the layout's own
    bool palette;
    bool trns_key;
    // Compared against read->interlaced, so the reader must report the interlace method from the
    // header, not just undo it.
    bool interlaced;
    // Small, mostly odd sizes, so rows do not fill whole bytes at low depths and interlace passes
    // are uneven.
    std::uint32_t width, height;
};

// Many colours for truecolour; for palettes and low depths, no more than the depth holds.
Rgba16 busy_colour(const ReadCase& c, std::uint32_t x, std::uint32_t y) {
    // Palette cases need few distinct colours: k cycles through 1 << bit_depth values, so at depth
    // 1 and x=1, y=0, k is (3+0)%2 = 1, giving rgba8(40, 239, 7, 246).
    if (c.palette) {
        const unsigned k = (x * 3 + y * 5) % (1u << c.bit_depth);
        return rgba8(k * 40 % 256, 255 - k * 16, k * 7, 255 - k * 9);
    }
    // Truecolour values spread over all 16 bits: at x=1, y=0, v is 4099+0+97 = 4196, green 12588,
    // blue 4196^0x5a5a = 19006, alpha 65535-1031 = 64504.
    const auto v = static_cast<std::uint16_t>(x * 4099 + y * 3331 + (x ^ y) * 97);
    return {v, static_cast<std::uint16_t>(v * 3 + y), static_cast<std::uint16_t>(v ^ 0x5a5a),
            static_cast<std::uint16_t>(0xffff - x * 1031)};
}

// No fixture state; the class only binds ReadCase to the parameterised tests.
class ReadPng : public ::testing::TestWithParam<ReadCase> {};

// The reader gives the same pixels as libspng on files libspng wrote.
TEST_P(ReadPng, MatchesReferenceDecoder) {
    const ReadCase& c = GetParam();
    const DecodedImage image = make_decoded(c.width, c.height, c.layout,
                                            [&](std::uint32_t x, std::uint32_t y) { return busy_colour(c, x, y); });
    const engine::test::PngOptions options = png_options_of(c);
    const Bytes file = engine::test::png_bytes(image, options);
    // The reference must succeed first, so a file the writer or reference cannot handle shows up
    // here and not as a pixel mismatch in the reader.
    const Reference reference = reference_decode(file);
    ASSERT_TRUE(reference.ok);

    auto read = read_png(file);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->width, c.width);
    EXPECT_EQ(read->height, c.height);
    EXPECT_EQ(read->interlaced, c.interlaced);
    // Whole pixel arrays are compared as pixels_of gives them, so one wrong sample anywhere fails
    // the case.
    EXPECT_EQ(pixels_of(*read), reference.pixels);
}

// Covers every layout, grey and palette depths of 1, 2, 4 and 8, transparency keys and
// interlacing. The last three cases are 1×1, 9×1 and 1×9 interlaced images, where some Adam7
// passes hold no pixels and must be skipped without reading a filter byte.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ReadPng,
    ::testing::Values(
        ReadCase{"grey8", PixelLayout::Grey8, 0, false, false, false, 13, 7},
        ReadCase{"grey8_interlaced", PixelLayout::Grey8, 0, false, false, true, 13, 7},
        ReadCase{"grey1", PixelLayout::Grey8, 1, false, false, false, 17, 5},
        ReadCase{"grey2_interlaced", PixelLayout::Grey8, 2, false, false, true, 11, 9},
        ReadCase{"grey4_key", PixelLayout::Grey8, 4, false, true, false, 9, 9},
        ReadCase{"grey8_key_interlaced", PixelLayout::Grey8, 0, false, true, true, 10, 10},
        ReadCase{"grey16", PixelLayout::Grey16, 0, false, false, false, 8, 8},
        ReadCase{"grey16_key_interlaced", PixelLayout::Grey16, 0, false, true, true, 9, 6},
        ReadCase{"grey_alpha8", PixelLayout::GreyAlpha8, 0, false, false, false, 12, 4},
        ReadCase{"grey_alpha16_interlaced", PixelLayout::GreyAlpha16, 0, false, false, true, 5, 12},
        ReadCase{"rgb8", PixelLayout::Rgb8, 0, false, false, false, 31, 3},
        ReadCase{"rgb8_key_interlaced", PixelLayout::Rgb8, 0, false, true, true, 16, 16},
        ReadCase{"rgb16", PixelLayout::Rgb16, 0, false, false, false, 7, 7},
        ReadCase{"rgba8_interlaced", PixelLayout::Rgba8, 0, false, false, true, 33, 17},
        ReadCase{"rgba16", PixelLayout::Rgba16, 0, false, false, false, 6, 11},
        ReadCase{"rgba16_interlaced", PixelLayout::Rgba16, 0, false, false, true, 3, 3},
        ReadCase{"palette1", PixelLayout::Rgba8, 1, true, false, false, 19, 3},
        ReadCase{"palette2_interlaced", PixelLayout::Rgba8, 2, true, false, true, 9, 9},
        ReadCase{"palette4", PixelLayout::Rgba8, 4, true, false, false, 15, 15},
        ReadCase{"palette8_interlaced", PixelLayout::Rgba8, 8, true, false, true, 20, 20},
        ReadCase{"one_pixel_interlaced", PixelLayout::Rgba8, 0, false, false, true, 1, 1},
        ReadCase{"one_row_interlaced", PixelLayout::Rgb8, 0, false, false, true, 9, 1},
        ReadCase{"one_column_interlaced_grey1", PixelLayout::Grey8, 1, false, false, true, 1, 9}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReadPng, KeepsAncillaryChunksOnTheirSideOfTheImageData) {
    // A filter byte, then the red, green and blue bytes of the single pixel.
    const Bytes raw = {0, 10, 20, 30};  // one row, filter None, one RGB pixel
    // IHDR arguments are width, height, bit depth and colour type, 2 being RGB; tEXt and gAMA come
    // before IDAT and zTXt after it.
    const Bytes file = file_of({ihdr(1, 1, 8, 2), chunk("tEXt", {'a', 0, 'b'}), chunk("gAMA", {0, 0, 0xb1, 0x8f}),
                                chunk("IDAT", zlib(raw)), chunk("zTXt", {'c', 0, 0}), chunk("IEND", {})});
    auto read = read_png(file);
    ASSERT_TRUE(read) << read.error().message;
    // Order within each side follows the file, so tEXt is first.
    ASSERT_EQ(read->chunks_before_idat.size(), 2u);
    EXPECT_EQ(read->chunks_before_idat[0].name(), "tEXt");
    EXPECT_EQ(read->chunks_before_idat[1].name(), "gAMA");
    ASSERT_EQ(read->chunks_after_idat.size(), 1u);
    EXPECT_EQ(read->chunks_after_idat[0].name(), "zTXt");
    // The pixel is read back as 16-bit RGBA and compared with the 8-bit values 10, 20, 30.
    EXPECT_EQ(pixel_rgba16(*read, 0, 0), rgba8(10, 20, 30));
}

struct DamagedCase {
    const char* name;
    Bytes file;
    const char* error;  // part of the message
};

// Two rows of a filter byte and two RGB pixels each, so pixel (1,1) is bytes 10, 11 and 12; the
// damaged cases change this file or its compressed data z.
Bytes good_rgb_2x2() {
    const Bytes raw = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
    return file_of({ihdr(2, 2, 8, 2), chunk("IDAT", zlib(raw)), chunk("IEND", {})});
}

std::vector<DamagedCase> damaged_cases() {
    const Bytes raw = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
    const Bytes z = zlib(raw);
    // The first half of the zlib stream, so inflating runs out before both rows are made.
    const Bytes half(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
    const Bytes palette = {0, 0, 0, 255, 255, 255};
    Bytes bad_crc = good_rgb_2x2();
    // 8 signature bytes and 25 bytes of IHDR chunk (length, type, 13 data bytes, CRC) put IDAT at
    // offset 33; its data starts 8 bytes later, so this flips a bit in data byte 2 and leaves
    // every length intact.
    bad_crc[8 + 25 + 10] ^= 0x01;  // a byte inside IDAT's data
    Bytes cut = good_rgb_2x2();
    // IEND takes 12 bytes, so cutting 20 also drops IDAT's CRC and its last 4 data bytes, and the
    // file ends inside a chunk.
    cut.resize(cut.size() - 20);
    // Adds a third 7-byte row to a 2-row image, so the stream inflates to more than the header
    // allows.
    Bytes too_much = raw;
    too_much.insert(too_much.end(), {0, 1, 2, 3, 4, 5, 6});
    // Splits the stream after 4 bytes so the two IDAT chunks can sit on either side of a tEXt
    // chunk.
    Bytes first(z.begin(), z.begin() + 4), rest(z.begin() + 4, z.end());

    // In the palette cases 9 PLTE bytes are three entries, more than the two a 1-bit depth can
    // index; the index case has two entries and a row holding indices 1 and 2. The giant header
    // asks for 8 bytes per pixel at 0x7fffffff squared. The last case declares a 0x00100000-byte
    // IDAT but supplies two bytes.
    return {
        {"not_png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG"},
        {"empty", {}, "Not a PNG"},
        {"bad_crc", bad_crc, "bad CRC"},
        {"truncated_file", cut, "truncated"},
        {"no_iend", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", z)}), "truncated"},
        {"truncated_image_data", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", half), chunk("IEND", {})}), "PNG"},
        {"image_data_too_long", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", zlib(too_much)), chunk("IEND", {})}),
         "damaged"},
        {"image_data_not_zlib", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", raw), chunk("IEND", {})}), "damaged"},
        {"split_image_data", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", first), chunk("tEXt", {'a', 0}),
                                      chunk("IDAT", rest), chunk("IEND", {})}),
         "IDAT is out of order"},
        {"header_not_first", file_of({chunk("tEXt", {'a', 0}), ihdr(2, 2, 8, 2), chunk("IDAT", z), chunk("IEND", {})}),
         "header is invalid"},
        {"second_header", file_of({ihdr(2, 2, 8, 2), ihdr(2, 2, 8, 2), chunk("IDAT", z), chunk("IEND", {})}),
         "IHDR is out of order"},
        {"palette_after_data", file_of({ihdr(2, 2, 8, 2), chunk("IDAT", z), chunk("PLTE", palette), chunk("IEND", {})}),
         "PLTE is out of order"},
        {"palette_missing", file_of({ihdr(2, 2, 8, 3), chunk("IDAT", z), chunk("IEND", {})}), "palette is missing"},
        {"transparency_before_palette",
         file_of({ihdr(2, 2, 8, 3), chunk("tRNS", {0}), chunk("PLTE", palette), chunk("IDAT", z), chunk("IEND", {})}),
         "tRNS is out of order"},
        {"transparency_with_alpha_channel",
         file_of({ihdr(1, 1, 8, 6), chunk("tRNS", {0, 0, 0, 0, 0, 0}), chunk("IDAT", zlib({0, 1, 2, 3, 4})),
                  chunk("IEND", {})}),
         "transparency"},
        {"palette_too_long_for_depth",
         file_of({ihdr(2, 2, 1, 3), chunk("PLTE", Bytes(9, 0)), chunk("IDAT", zlib({0, 0, 0, 0})), chunk("IEND", {})}),
         "palette is invalid"},
        {"index_beyond_palette",
         file_of({ihdr(2, 1, 8, 3), chunk("PLTE", palette), chunk("IDAT", zlib({0, 1, 2})), chunk("IEND", {})}),
         "entry 2 beyond"},
        {"no_image_data", file_of({ihdr(2, 2, 8, 2), chunk("IEND", {})}), "no image data"},
        {"zero_width", file_of({ihdr(0, 2, 8, 2), chunk("IDAT", z), chunk("IEND", {})}), "header is invalid"},
        {"zero_height", file_of({ihdr(2, 0, 8, 2), chunk("IDAT", z), chunk("IEND", {})}), "header is invalid"},
        {"rgb_four_bits", file_of({ihdr(2, 2, 4, 2), chunk("IDAT", z), chunk("IEND", {})}), "header is invalid"},
        {"colour_type_five", file_of({ihdr(2, 2, 8, 5), chunk("IDAT", z), chunk("IEND", {})}), "header is invalid"},
        {"interlace_method_two", file_of({ihdr(2, 2, 8, 2, 2), chunk("IDAT", z), chunk("IEND", {})}),
         "header is invalid"},
        {"unknown_critical_chunk", file_of({ihdr(2, 2, 8, 2), chunk("ZZZZ", {}), chunk("IDAT", z), chunk("IEND", {})}),
         "unknown critical chunk ZZZZ"},
        {"chunk_name_not_letters", file_of({ihdr(2, 2, 8, 2), chunk("ID@T", z), chunk("IEND", {})}),
         "name is invalid"},
        {"filter_five",
         file_of({ihdr(2, 2, 8, 2), chunk("IDAT", zlib({5, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12})),
                  chunk("IEND", {})}),
         "row filter 5"},
        {"giant_header", file_of({ihdr(0x7fffffff, 0x7fffffff, 16, 6), chunk("IDAT", z), chunk("IEND", {})}),
         "too large"},
        // Small enough for the limit, but no 14-byte stream can inflate to 192 MB: refused
        // before the buffer is made.
        {"header_beyond_its_data", file_of({ihdr(8000, 8000, 8, 2), chunk("IDAT", z), chunk("IEND", {})}),
         "truncated"},
        {"chunk_length_beyond_file", file_of({ihdr(2, 2, 8, 2), Bytes{0x00, 0x10, 0x00, 0x00, 'I', 'D', 'A', 'T', 1, 2}}),
         "truncated"},
    };
}

class DamagedPng : public ::testing::TestWithParam<DamagedCase> {};

// ASSERT_FALSE stops the test when reading succeeds, so error() is only called on a failed result.
TEST_P(DamagedPng, IsRefusedWithAnError) {
    auto read = read_png(GetParam().file);
    ASSERT_FALSE(read) << "read a damaged file";
    // Any message containing the fragment passes.
    EXPECT_NE(read.error().message.find(GetParam().error), std::string::npos) << read.error().message;
}

// damaged_cases() runs once, when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(Files, DamagedPng, ::testing::ValuesIn(damaged_cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Shows that each damaged case fails because of what it changed and not because of the base file.
TEST(ReadPng, GoodFixtureOfTheDamagedCasesReads) {
    auto read = read_png(good_rgb_2x2());
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(pixel_rgba16(*read, 1, 1), rgba8(10, 11, 12));
}

}  // namespace
}  // namespace engine::png
