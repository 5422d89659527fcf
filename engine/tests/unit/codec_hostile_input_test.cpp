// Inputs that are not what they claim: special files in a file's place, PNGs whose
// checksums are wrong, damaged JPEGs that the library only warns about, and JPEGs of
// endless scans.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "codec/decode.hpp"
#include "cli_support.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::test;

namespace {

Result<DecodedImage> decode_bytes(const Bytes& bytes, const std::string& name) {
    TempDir dir;
    write_file(dir / name, bytes);
    return decode_image(dir / name);
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

/// Offset of the first chunk of `type`; the file's size when there is none.
std::size_t chunk_at(const Bytes& png, const char* type) {
    for (std::size_t i = 8; i + 8 <= png.size(); i += 12 + be32(png, i))
        if (std::memcmp(png.data() + i + 4, type, 4) == 0) return i;
    return png.size();
}

/// The chunk's data as it was, only its stored checksum wrong.
Bytes with_wrong_checksum(Bytes png, const char* type) {
    const std::size_t at = chunk_at(png, type);
    png.at(at + 8 + be32(png, at) + 3) ^= 0x5A;
    return png;
}

}  // namespace

TEST(NonRegularInput, FifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const auto fifo = dir / "x.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the open block, a writer comes along after a while and closes at once, so
    // the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        for (int i = 0; i < 400 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done) return;
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) ::close(fd);
    });
    const auto decoded = decode_image(fifo);
    done = true;
    rescue.join();
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, "Cannot open file: Not a regular file");
}

TEST(NonRegularInput, EndlessDeviceIsRefused) {
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        const auto decoded = decode_image(device);
        ASSERT_FALSE(decoded) << device;
        EXPECT_EQ(decoded.error().message, "Cannot open file: Not a regular file") << device;
    }
}

struct ChecksumCase {
    const char* chunk;
    bool decodes;
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.chunk; }

class PngChecksum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(PngChecksum, FailsACriticalChunkAndSkipsAnAncillaryOne) {
    const DecodedImage picture = gradient(24, 16, PixelLayout::Rgb8);
    const Bytes good = png_bytes(picture, {.exif_orientation = 1});
    ASSERT_LT(chunk_at(good, GetParam().chunk), good.size());
    const auto decoded = decode_bytes(with_wrong_checksum(good, GetParam().chunk), "a.png");
    if (GetParam().decodes) {
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->pixels, picture.pixels);
    } else {
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().message,
                  "Format error decoding image: PNG chunk " + std::string(GetParam().chunk) + " has a bad CRC");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PngChecksum,
                         testing::Values(ChecksumCase{"IHDR", false}, ChecksumCase{"IDAT", false},
                                         ChecksumCase{"IEND", false}, ChecksumCase{"eXIf", true}),
                         [](const auto& tc) { return std::string(tc.param.chunk); });

namespace {

/// Offset of the first scan's data (after its SOS segment).
std::size_t scan_data_at(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 4 < jpeg.size();) {
        const std::size_t length = std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
        if (jpeg[i + 1] == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return jpeg.size();
}

Bytes baseline_jpeg() { return jpeg_bytes(gradient(96, 64, PixelLayout::Rgb8), {.quality = 90}); }

struct JpegDamageCase {
    const char* name;
    std::function<Bytes(Bytes)> damage;
    bool whole;  ///< the library copes and the picture is the undamaged one
};

void PrintTo(const JpegDamageCase& c, std::ostream* os) { *os << c.name; }

class JpegDamage : public testing::TestWithParam<JpegDamageCase> {};

TEST_P(JpegDamage, FailsWhenThePictureIsNotWhole) {
    const Bytes good = baseline_jpeg();
    const auto reference = decode_bytes(good, "a.jpg");
    ASSERT_TRUE(reference);
    const auto decoded = decode_bytes(GetParam().damage(good), "a.jpg");
    if (GetParam().whole) {
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->pixels, reference->pixels);
    } else {
        ASSERT_FALSE(decoded) << "a damaged JPEG passed as good";
        EXPECT_TRUE(decoded.error().message.starts_with("Format error decoding image: ")) << decoded.error().message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegDamage,
    testing::Values(
        // Cut at 60 % and given an end marker: "premature end of data segment".
        JpegDamageCase{"cut_and_closed",
                       [](Bytes j) {
                           j.resize(j.size() * 6 / 10);
                           j.insert(j.end(), {0xFF, 0xD9});
                           return j;
                       },
                       false},
        // Sixteen one-bits are no Huffman code.
        JpegDamageCase{"bad_huffman_code",
                       [](Bytes j) {
                           const std::size_t at = scan_data_at(j) + 40;
                           const std::uint8_t ones[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
                           std::memcpy(&j.at(at), ones, sizeof ones);
                           return j;
                       },
                       false},
        // A restart marker in a file without restart intervals.
        JpegDamageCase{"stray_marker_in_scan",
                       [](Bytes j) {
                           const std::size_t at = scan_data_at(j) + (j.size() - scan_data_at(j)) / 2;
                           j.at(at) = 0xFF;
                           j.at(at + 1) = 0xD3;
                           return j;
                       },
                       false},
        // Bytes between the scan and the end marker are skipped: the picture is whole.
        JpegDamageCase{"extraneous_bytes_before_end_marker",
                       [](Bytes j) {
                           j.insert(j.end() - 2, {0x12, 0x34, 0x56, 0x78});
                           return j;
                       },
                       true}),
    [](const auto& tc) { return std::string(tc.param.name); });

/// A legal progressive grey JPEG whose AC coefficients are sent one band at a time and
/// one bit at a time: 1 + 63 × (bits + 1) scans.
Bytes many_scan_jpeg(int ac_bits) {
    DecodedImage grey = gradient(16, 16, PixelLayout::Grey8);
    // Noise, so that every band has bits to send in every scan.
    const Bytes noise = random_bytes(grey.pixels.size(), 3);
    std::copy(noise.begin(), noise.end(), grey.pixels.begin());
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int band = 1; band < 64; ++band) {
        scans.push_back({1, {0}, band, band, 0, ac_bits});
        for (int bit = ac_bits; bit > 0; --bit) scans.push_back({1, {0}, band, band, bit, bit - 1});
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    std::FILE* out = std::tmpfile();
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = grey.width;
    cinfo.image_height = grey.height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_c_set_int_param(&cinfo, JINT_COMPRESS_PROFILE, JCP_FASTEST);
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, FALSE);
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&cinfo, TRUE);
    for (std::uint32_t y = 0; y < grey.height; ++y) {
        JSAMPROW row = const_cast<std::uint8_t*>(grey.pixels.data()) + y * grey.width;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(static_cast<std::size_t>(std::ftell(out)));
    std::rewind(out);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    bytes.resize(got);
    return bytes;
}

}  // namespace

/// The file with its last scan sent again `copies` more times: each copy is a whole pass
/// over the image for the decoder.
Bytes with_repeated_last_scan(Bytes jpeg, int copies) {
    std::size_t last_sos = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last_sos = i;
    const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last_sos), jpeg.end() - 2);
    for (int k = 0; k < copies; ++k) jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
    return jpeg;
}

TEST(JpegScans, ManyScansAreRefusedAndOrdinaryProgressionsDecode) {
    // 64 scans: an unusual but ordinary progression.
    const Bytes ordinary = many_scan_jpeg(0);
    const auto few = decode_bytes(ordinary, "a.jpg");
    ASSERT_TRUE(few) << few.error().message;
    EXPECT_EQ(few->width, 16u);
    const auto many = decode_bytes(with_repeated_last_scan(ordinary, 600), "a.jpg");
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error().message, "Format error decoding image: JPEG has more than 500 scans");
}

namespace {

/// The AVIF with its `ispe` box claiming another size than its AV1 frame has.
Bytes avif_declaring(Bytes avif, std::uint32_t width, std::uint32_t height) {
    const char tag[] = {'i', 's', 'p', 'e'};
    const auto at = std::search(avif.begin(), avif.end(), tag, tag + 4);
    EXPECT_NE(at, avif.end());
    const std::size_t i = static_cast<std::size_t>(at - avif.begin()) + 8;  // after the tag, version and flags
    for (int k = 0; k < 4; ++k) {
        avif.at(i + k) = static_cast<std::uint8_t>(width >> (24 - 8 * k));
        avif.at(i + 4 + k) = static_cast<std::uint8_t>(height >> (24 - 8 * k));
    }
    return avif;
}

}  // namespace

TEST(AvifDeclaredSize, AFrameLargerThanDeclaredIsRefused) {
    const Bytes avif = avif_bytes(gradient(64, 48, PixelLayout::Rgb8));
    ASSERT_TRUE(decode_bytes(avif, "a.avif"));
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {32, 24}, {64, 47}}) {
        const auto decoded = decode_bytes(avif_declaring(avif, w, h), "a.avif");
        ASSERT_FALSE(decoded) << w << "x" << h << " passed as " << decoded->width << "x" << decoded->height;
        EXPECT_TRUE(decoded.error().message.starts_with("Format error decoding image: ")) << decoded.error().message;
    }
}

TEST(AvifDeclaredSize, AFrameSmallerThanDeclaredIsRefused) {
    const Bytes avif = avif_bytes(gradient(64, 48, PixelLayout::Rgb8));
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{65, 48}, {64, 49}, {128, 96}, {4000, 3000}}) {
        const auto decoded = decode_bytes(avif_declaring(avif, w, h), "a.avif");
        ASSERT_FALSE(decoded) << w << "x" << h << " passed as " << decoded->width << "x" << decoded->height;
        EXPECT_EQ(decoded.error().message, "Format error decoding image: AVIF frame does not have the declared " +
                                               std::to_string(w) + "x" + std::to_string(h) + " pixels");
    }
}
