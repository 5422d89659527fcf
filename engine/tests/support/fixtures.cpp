/*
 * Builds test images in memory and encodes them into the formats the engine reads. gradient and
 * solid fill a DecodedImage in any PixelLayout through store. png_bytes, jpeg_bytes, webp_bytes
 * and avif_bytes then turn it into files with libspng, libjpeg, libwebp and libavif. The WebP
 * paths reassemble the RIFF chunk list by hand to add VP8X, EXIF and animation frames, and
 * exif_payload supplies the one-entry orientation block used by PNG, JPEG and WebP. Any encoder
 * failure aborts the process through die rather than returning bad bytes. TempDir, the file
 * helpers and the PSNR and difference measures support the tests that compare results.
 */
#include "fixtures.hpp"

#include <avif/avif.h>
#include <spng.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

// mozjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

namespace engine::test {

namespace {

// Aborts instead of throwing, so a broken fixture stops the whole test binary with the reason on
// standard error.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "fixture maker failed: %s\n", what);
    std::abort();
}

// index counts samples, not bytes. Values keep native byte order, and png_bytes later swaps them
// to big-endian.
void put16(std::vector<std::uint8_t>& px, std::size_t index, std::uint16_t v) {
    std::memcpy(px.data() + index * 2, &v, 2);
}
void putf(std::vector<std::uint8_t>& px, std::size_t index, float v) {
    std::memcpy(px.data() + index * 4, &v, 4);
}
std::uint16_t get16(const std::vector<std::uint8_t>& px, std::size_t index) {
    std::uint16_t v;
    std::memcpy(&v, px.data() + index * 2, 2);
    return v;
}

// Pixels start at zero, which means transparent for layouts with alpha.
DecodedImage blank(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    image.pixels.assign(image.row_bytes() * height, 0);
    return image;
}

// Writes one pixel given as channel values in 0..1.
void store(DecodedImage& image, std::size_t pixel, const std::array<double, 4>& rgba) {
    // Layouts with one or two channels take grey from rgba[0] and alpha from rgba[3]. A
    // one-channel layout ignores the alpha.
    const std::size_t channels = channel_count(image.layout);
    const std::size_t bytes = bytes_per_sample(image.layout);
    std::array<double, 4> values{};
    if (channels <= 2) {
        values[0] = rgba[0];
        values[1] = rgba[3];
    } else {
        values = rgba;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t index = pixel * channels + c;
        // Values in 0..1 are scaled and rounded for integer samples, so 0.5 becomes lround(127.5)
        // = 128 in 8 bits. Float samples are stored unscaled.
        if (bytes == 1)
            image.pixels[index] = static_cast<std::uint8_t>(std::lround(values[c] * 255.0));
        else if (bytes == 2)
            put16(image.pixels, index, static_cast<std::uint16_t>(std::lround(values[c] * 65535.0)));
        else
            putf(image.pixels, index, static_cast<float>(values[c]));
    }
}

// Big-endian for PNG. The little-endian forms are for RIFF and WebP fields.
void append_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void append_le32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void append_le24(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 24; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The bitwise reflected CRC-32 that PNG uses. 0u - (crc & 1) is all ones only when the low bit is
// set, so the polynomial is XORed in only then.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The CRC covers the type and data but not the length, so it starts at the type's offset.
void append_png_chunk(Bytes& out, const char type[4], const Bytes& data) {
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, crc32(out.data() + start, out.size() - start));
}

// Packs samples of `depth` bits (1, 2, 4) most significant first, rows padded to a byte.
Bytes pack_rows(const std::vector<std::uint8_t>& samples, std::uint32_t width, std::uint32_t height, int depth) {
    // The row size is rounded up to whole bytes, so width 5 at depth 2 takes 10 bits, or 2 bytes.
    // Pixel 3 starts at bit 6 and is shifted by 8-2-6 = 0 into the low bits of byte 0. Each sample
    // must fit in depth bits, because extra bits would be ORed into its neighbours.
    const std::size_t row = (static_cast<std::size_t>(width) * depth + 7) / 8;
    Bytes out(row * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * depth;
            const std::uint8_t v = samples[static_cast<std::size_t>(y) * width + x];
            out[y * row + bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
        }
    return out;
}

struct WebpChunk {
    std::string fourcc;
    Bytes data;
};

std::vector<WebpChunk> webp_chunks(const Bytes& file) {
    std::vector<WebpChunk> chunks;
    // Starting at 12 skips the RIFF tag, the size and "WEBP".
    std::size_t pos = 12;
    while (pos + 8 <= file.size()) {
        WebpChunk chunk;
        chunk.fourcc.assign(reinterpret_cast<const char*>(file.data() + pos), 4);
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(file[pos + 4 + i]) << (8 * i);
        if (pos + 8 + size > file.size()) die("webp chunk");
        chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + size));
        chunks.push_back(std::move(chunk));
        // Chunk sizes are little-endian and leave out the pad byte that follows odd-sized data, so
        // the step adds size & 1.
        pos += 8 + size + (size & 1);
    }
    return chunks;
}

void append_webp_chunk(Bytes& out, const std::string& fourcc, const Bytes& data) {
    out.insert(out.end(), fourcc.begin(), fourcc.end());
    append_le32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// The RIFF size counts the "WEBP" tag plus the body, hence the 4.
Bytes riff_webp(const Bytes& body) {
    Bytes out = {'R', 'I', 'F', 'F'};
    append_le32(out, static_cast<std::uint32_t>(body.size() + 4));
    out.insert(out.end(), {'W', 'E', 'B', 'P'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The VP8X payload is a flags byte, three reserved bytes, then canvas width-1 and height-1 in 24
// bits each.
Bytes vp8x(std::uint8_t flags, std::uint32_t width, std::uint32_t height) {
    Bytes data = {flags, 0, 0, 0};
    append_le24(data, width - 1);
    append_le24(data, height - 1);
    return data;
}

// Lossless VP8L streams say in their header whether alpha is used.
bool vp8l_has_alpha(const Bytes& data) { return data.size() >= 5 && (data[4] & 0x10) != 0; }

}  // namespace

// Red follows x, green follows y, and blue mixes both. Alpha rises from 64/255 on the left edge to
// 1 on the right, so no pixel is fully transparent. On a 5-wide image, x=2 gives fx 0.5 and alpha
// about 0.625. A one-pixel dimension uses 0.
DecodedImage gradient(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
    DecodedImage image = blank(width, height, layout);
    const double alpha_floor = 64.0 / 255.0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const double fx = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
            const double fy = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
            const double r = fx, g = fy, b = (fx + (1.0 - fy)) / 2.0;
            std::array<double, 4> rgba{r, g, b, alpha_floor + (1.0 - alpha_floor) * fx};
            // Grey layouts get the mean of the three colours.
            if (channel_count(layout) <= 2) rgba[0] = (r + g + b) / 3.0;
            store(image, static_cast<std::size_t>(y) * width + x, rgba);
        }
    return image;
}

DecodedImage solid(std::uint32_t width, std::uint32_t height, PixelLayout layout, std::array<std::uint8_t, 4> rgba) {
    DecodedImage image = blank(width, height, layout);
    const std::array<double, 4> v{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) store(image, i, v);
    return image;
}

// Float layouts have no PNG form and abort here.
Bytes png_bytes(const DecodedImage& image, const PngOptions& options) {
    const std::size_t channels = channel_count(image.layout);
    const std::size_t bytes = bytes_per_sample(image.layout);
    if (bytes == 4) die("png of a float layout");
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;

    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.interlace_method = options.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_plte plte{};
    spng_trns trns{};
    bool use_trns = false;
    Bytes raw;

    // Distinct RGBA colours get indices in the order they first appear. The run aborts once there
    // are more than 2^depth of them: at depth 1, the third colour makes the size 3 > 2. tRNS is
    // written only if some colour is not opaque, and it then has one entry per palette entry.
    if (options.palette) {
        const int depth = options.bit_depth ? options.bit_depth : 8;
        const auto rgba = to_rgba8(image);
        std::map<std::array<std::uint8_t, 4>, std::uint8_t> index;
        std::vector<std::uint8_t> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::array<std::uint8_t, 4> c{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
            auto [it, added] = index.try_emplace(c, static_cast<std::uint8_t>(index.size()));
            if (added && index.size() > (1u << depth)) die("too many colours for the palette");
            if (added) {
                plte.entries[it->second] = {c[0], c[1], c[2], 0};
                trns.type3_alpha[it->second] = c[3];
                if (c[3] != 255) use_trns = true;
            }
            samples[i] = it->second;
        }
        plte.n_entries = static_cast<std::uint32_t>(index.size());
        trns.n_type3_entries = plte.n_entries;
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
        ihdr.bit_depth = static_cast<std::uint8_t>(depth);
        raw = depth == 8 ? Bytes(samples.begin(), samples.end()) : pack_rows(samples, image.width, image.height, depth);
    } else {
        switch (channels) {
        case 1: ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE; break;
        case 2: ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA; break;
        case 3: ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR; break;
        default: ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA; break;
        }
        // Low depths take the top bits of Grey8 samples: at depth 2, a value of 200 becomes 200 >>
        // 6 = 3.
        if (options.bit_depth && options.bit_depth < 8) {
            if (image.layout != PixelLayout::Grey8) die("low bit depth needs Grey8");
            std::vector<std::uint8_t> samples(count);
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::uint8_t>(image.pixels[i] >> (8 - options.bit_depth));
            ihdr.bit_depth = static_cast<std::uint8_t>(options.bit_depth);
            raw = pack_rows(samples, image.width, image.height, options.bit_depth);
        } else {
            ihdr.bit_depth = static_cast<std::uint8_t>(bytes * 8);
            raw = image.pixels;
            // Samples written by put16 are in native order and are rewritten big-endian into raw.
            if (bytes == 2)  // PNG stores 16-bit samples big-endian
                for (std::size_t i = 0; i < count * channels; ++i) {
                    const std::uint16_t v = get16(image.pixels, i);
                    raw[i * 2] = static_cast<std::uint8_t>(v >> 8);
                    raw[i * 2 + 1] = static_cast<std::uint8_t>(v);
                }
        }
        // The key is the colour of pixel (0,0), taken at the written depth. Every pixel of exactly
        // that colour therefore reads back as transparent.
        if (options.trns_key) {
            if (channels != 1 && channels != 3) die("tRNS key needs grey or RGB");
            auto sample = [&](std::size_t c) -> std::uint16_t {
                if (bytes == 2) return get16(image.pixels, c);
                if (options.bit_depth && options.bit_depth < 8)
                    return static_cast<std::uint16_t>(image.pixels[c] >> (8 - options.bit_depth));
                return image.pixels[c];
            };
            if (channels == 1) {
                trns.gray = sample(0);
            } else {
                trns.red = sample(0);
                trns.green = sample(1);
                trns.blue = sample(2);
            }
            use_trns = true;
        }
    }

    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) die("spng_ctx_new");
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    int rc = spng_set_ihdr(ctx, &ihdr);
    // Each step runs only if the ones before it succeeded. The first nonzero code is reported
    // below.
    if (!rc && options.palette) rc = spng_set_plte(ctx, &plte);
    if (!rc && use_trns) rc = spng_set_trns(ctx, &trns);
    // Declared at this scope so the bytes the chunk points at stay alive through
    // spng_encode_image.
    Bytes exif;
    if (!rc && options.exif_orientation) {
        exif = exif_payload(*options.exif_orientation);
        spng_exif chunk{exif.size(), reinterpret_cast<char*>(exif.data())};
        rc = spng_set_exif(ctx, &chunk);
    }
    // SPNG_FMT_RAW means raw is already in the IHDR's depth and byte order.
    if (!rc) rc = spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE);
    if (rc) {
        std::fprintf(stderr, "spng: %s\n", spng_strerror(rc));
        spng_ctx_free(ctx);
        die("png encode");
    }
    std::size_t size = 0;
    int error = 0;
    // The encoded file is copied out, then the buffer is released with std::free.
    void* buffer = spng_get_png_buffer(ctx, &size, &error);
    spng_ctx_free(ctx);
    if (!buffer || error) die("png buffer");
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return out;
}

namespace {

struct JpegFixtureError {
    jpeg_error_mgr base;
};

// Replaces libjpeg's default error_exit so any compression error prints its message and aborts.
[[noreturn]] void jpeg_fixture_exit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    std::fprintf(stderr, "jpeg fixture: %s\n", text);
    std::abort();
}

}  // namespace

Bytes jpeg_bytes(const DecodedImage& image, const JpegOptions& options) {
    const auto rgb = to_rgb8(image);
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    int components = 3;
    J_COLOR_SPACE in_space = JCS_RGB;
    std::vector<std::uint8_t> input;
    switch (options.colour) {
    case JpegColour::Rgb: input = rgb; break;
    case JpegColour::Grey:
        components = 1;
        in_space = JCS_GRAYSCALE;
        input.resize(count);
        // Grey JPEGs take the red channel of the RGB conversion.
        for (std::size_t i = 0; i < count; ++i) input[i] = rgb[i * 3];
        break;
    case JpegColour::Cmyk:
    case JpegColour::Ycck:
        components = 4;
        in_space = JCS_CMYK;
        input.resize(count * 4);
        // Adobe's inverted CMYK: the stored bytes are the RGB values with no black ink.
        for (std::size_t i = 0; i < count; ++i) {
            // YCCK uses the same input bytes. jpeg_set_colorspace below makes the encoder store
            // them as YCCK instead of CMYK.
            input[i * 4] = rgb[i * 3];
            input[i * 4 + 1] = rgb[i * 3 + 1];
            input[i * 4 + 2] = rgb[i * 3 + 2];
            input[i * 4 + 3] = 255;
        }
        break;
    }

    jpeg_compress_struct cinfo{};
    JpegFixtureError err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpeg_fixture_exit;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = components;
    cinfo.in_color_space = in_space;
    jpeg_set_defaults(&cinfo);
    if (options.colour == JpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // TRUE limits the quantisation tables to baseline 8-bit values.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    else
        cinfo.num_scans = 0, cinfo.scan_info = nullptr;  // mozjpeg's defaults are progressive
    jpeg_start_compress(&cinfo, TRUE);
    // The marker is written after jpeg_start_compress and before any scanline, as libjpeg
    // requires. It is the APP1 "Exif\0\0" header followed by a big-endian TIFF block.
    if (options.exif_orientation) {
        Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
        const Bytes tiff = exif_payload(*options.exif_orientation, true);
        app1.insert(app1.end(), tiff.begin(), tiff.end());
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * components;
    // One row is written per call. next_scanline advances each time, so the loop ends after
    // image_height rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = input.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer, which is freed after the copy.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes webp_bytes(const DecodedImage& image, const WebpOptions& options) {
    auto rgba = to_rgba8(image);
    WebPConfig config;
    if (!WebPConfigInit(&config)) die("webp config");
    config.lossless = options.lossless ? 1 : 0;
    config.quality = options.quality;
    // exact keeps the RGB values under transparent pixels instead of letting the encoder change
    // them.
    config.exact = 1;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) die("webp picture");
    picture.use_argb = 1;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    const bool alpha = has_alpha_channel(image.layout);
    // RGBX import ignores the fourth byte, so layouts without alpha encode as opaque.
    const int ok = alpha ? WebPPictureImportRGBA(&picture, rgba.data(), static_cast<int>(image.width) * 4)
                         : WebPPictureImportRGBX(&picture, rgba.data(), static_cast<int>(image.width) * 4);
    if (!ok) die("webp import");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) die("webp encode");
    WebPPictureFree(&picture);
    Bytes file(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!options.exif_orientation) return file;

    auto chunks = webp_chunks(file);
    Bytes body;
    // EXIF needs the VP8X extended header. If the encoder already wrote one, only the EXIF bit
    // (0x08) is set. A lone VP8 or VP8L stream gets a new VP8X in front, with the alpha bit (0x10)
    // only when a VP8L header says alpha is used.
    if (chunks.front().fourcc == "VP8X") {
        chunks.front().data[0] |= 0x08;
    } else {
        std::uint8_t flags = 0x08;
        if (chunks.front().fourcc == "VP8L" && vp8l_has_alpha(chunks.front().data)) flags |= 0x10;
        chunks.insert(chunks.begin(), WebpChunk{"VP8X", vp8x(flags, image.width, image.height)});
    }
    for (const auto& chunk : chunks) append_webp_chunk(body, chunk.fourcc, chunk.data);
    // The EXIF chunk goes after the image data, and the whole body is wrapped again so the RIFF
    // size is correct.
    append_webp_chunk(body, "EXIF", exif_payload(*options.exif_orientation));
    return riff_webp(body);
}

Bytes animated_webp_bytes(const std::vector<DecodedImage>& frames, const AnimationCanvas& canvas) {
    if (frames.empty()) die("no frames");
    const std::uint32_t width = frames.front().width, height = frames.front().height;
    Bytes body;
    // Flags 0x02 (animation) and 0x10 (alpha) are always set, and 0x08 only with an orientation.
    // The canvas falls back to the first frame's size.
    const std::uint8_t exif = canvas.exif_orientation ? 0x08 : 0x00;
    append_webp_chunk(body, "VP8X",
                      vp8x(0x02 | 0x10 | exif, canvas.width ? canvas.width : width, canvas.height ? canvas.height : height));
    // Four bytes of background colour, then a 16-bit loop count of 0.
    Bytes anim = {0, 0, 0, 0, 0, 0};  // background colour, loop forever
    append_webp_chunk(body, "ANIM", anim);
    for (const auto& frame : frames) {
        // Each frame is encoded as its own lossless WebP, and its chunks without the RIFF header
        // are nested in an ANMF.
        const auto chunks = webp_chunks(webp_bytes(frame, {.lossless = true}));
        Bytes anmf;
        // ANMF stores offsets halved, so an odd offset is rounded down: x=5 is stored as 2 and
        // means 4 pixels.
        append_le24(anmf, canvas.x / 2);
        append_le24(anmf, canvas.y / 2);
        // Every frame is given the first frame's size, so frames of other sizes do not match their
        // data.
        append_le24(anmf, width - 1);
        append_le24(anmf, height - 1);
        // Each frame has a duration of 100 ms.
        append_le24(anmf, 100);
        anmf.push_back(0x02);  // no blending, no disposal
        for (const auto& chunk : chunks) append_webp_chunk(anmf, chunk.fourcc, chunk.data);
        append_webp_chunk(body, "ANMF", anmf);
    }
    if (canvas.exif_orientation) append_webp_chunk(body, "EXIF", exif_payload(*canvas.exif_orientation));
    return riff_webp(body);
}

Bytes avif_bytes(const DecodedImage& image, const AvifOptions& options) {
    const std::uint32_t depth = static_cast<std::uint32_t>(options.depth);
    avifImage* avif = avifImageCreate(image.width, image.height, depth, AVIF_PIXEL_FORMAT_YUV444);
    if (!avif) die("avifImageCreate");
    // Alpha is encoded only when asked for and when the layout has an alpha channel.
    const bool alpha = options.keep_alpha && has_alpha_channel(image.layout);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, avif);
    rgb.depth = depth;
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<std::uint8_t> storage;
    if (depth == 8) {
        storage = alpha ? to_rgba8(image) : to_rgb8(image);
    } else {
        // Samples at the target depth in 16-bit containers, taken from 16-bit data where there is any.
        storage.resize(count * channels * 2);
        const std::size_t in_channels = channel_count(image.layout);
        const bool wide = bytes_per_sample(image.layout) == 2;
        const auto rgba8 = to_rgba8(image);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < channels; ++c) {
                std::uint16_t v16;
                if (wide) {
                    // Grey layouts repeat channel 0 for red, green and blue and read alpha from
                    // channel 1.
                    const std::size_t src = in_channels <= 2 ? (c == 3 ? 1 : 0) : c;
                    v16 = c < 3 || in_channels % 2 == 0 ? get16(image.pixels, i * in_channels + src) : 65535;
                } else {
                    // 8-bit values are widened by 257, so 255 becomes 65535.
                    v16 = static_cast<std::uint16_t>(rgba8[i * 4 + c] * 257);
                }
                // Keeps the top depth bits, so at depth 10 the value 65535 becomes 1023.
                const std::uint16_t v = static_cast<std::uint16_t>(v16 >> (16 - depth));
                std::memcpy(storage.data() + (i * channels + c) * 2, &v, 2);
            }
    }
    rgb.pixels = storage.data();
    // Samples deeper than 8 bits take two bytes each.
    rgb.rowBytes = static_cast<std::uint32_t>(image.width * channels * (depth > 8 ? 2 : 1));
    if (avifImageRGBToYUV(avif, &rgb) != AVIF_RESULT_OK) die("avifImageRGBToYUV");
    // Rotation and mirroring are only recorded as transforms. The stored pixels are unchanged.
    if (options.irot) {
        avif->transformFlags |= AVIF_TRANSFORM_IROT;
        avif->irot.angle = static_cast<std::uint8_t>(*options.irot);
    }
    if (options.imir) {
        avif->transformFlags |= AVIF_TRANSFORM_IMIR;
        avif->imir.mode = static_cast<std::uint8_t>(*options.imir);
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = 9;
    encoder->maxThreads = 1;
    // Equal minimum and maximum pin the quantiser, for colour and alpha alike, to the one given
    // value.
    encoder->minQuantizer = encoder->maxQuantizer = options.quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = options.quantizer;
    avifRWData output = AVIF_DATA_EMPTY;
    const avifResult result = avifEncoderWrite(encoder, avif, &output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(avif);
    if (result != AVIF_RESULT_OK) die(avifResultToString(result));
    Bytes out(output.data, output.data + output.size);
    avifRWDataFree(&output);
    return out;
}

// Builds a TIFF block: byte-order mark, 42, IFD0 at offset 8, one SHORT entry for tag 0x0112 with
// count 1, and a next-IFD offset of 0. That totals 26 bytes. put16le follows big_endian despite
// its name.
Bytes exif_payload(std::uint16_t orientation, bool big_endian) {
    Bytes out;
    auto put16le = [&](std::uint16_t v) {
        if (big_endian) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        } else {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    };
    auto put32 = [&](std::uint32_t v) {
        // When big-endian, the high half goes first.
        put16le(static_cast<std::uint16_t>(big_endian ? v >> 16 : v));
        put16le(static_cast<std::uint16_t>(big_endian ? v : v >> 16));
    };
    out.push_back(big_endian ? 'M' : 'I');
    out.push_back(big_endian ? 'M' : 'I');
    put16le(42);
    put32(8);       // IFD0 right after the header
    put16le(1);     // one entry
    put16le(0x0112);
    put16le(3);     // SHORT
    put32(1);
    put16le(orientation);  // value sits in the first two bytes of the field
    put16le(0);
    put32(0);       // no next IFD
    return out;
}

// A valid signature, IHDR (8-bit RGBA) and IEND with no IDAT. The file announces its size but
// holds no pixels.
Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    append_be32(ihdr, width);
    append_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    append_png_chunk(out, "IHDR", ihdr);
    append_png_chunk(out, "IEND", {});
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sablefin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder, so m_path names a new, unique
    // folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or short write throws, naming the path.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double psnr(const DecodedImage& a, const DecodedImage& b) {
    if (a.width != b.width || a.height != b.height) return -1.0;
    const auto pa = to_rgba8(a), pb = to_rgba8(b);
    double sum = 0.0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        const double d = static_cast<double>(pa[i]) - pb[i];
        sum += d * d;
    }
    // Identical or empty images give infinity. A size mismatch gave -1 above.
    if (sum == 0.0 || pa.empty()) return std::numeric_limits<double>::infinity();
    const double mse = sum / static_cast<double>(pa.size());
    // Averages over all four RGBA8 channels. A mean squared error of 1 gives 10*log10(65025),
    // about 48.1.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

int max_abs_diff(const DecodedImage& a, const DecodedImage& b) {
    // 256 is above any real difference of 255, so a size mismatch always fails a threshold check.
    if (a.width != b.width || a.height != b.height) return 256;
    const auto pa = to_rgba8(a), pb = to_rgba8(b);
    int worst = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) worst = std::max(worst, std::abs(static_cast<int>(pa[i]) - pb[i]));
    return worst;
}

}  // namespace engine::test
