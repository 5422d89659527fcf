/*
 * Decodes a JPEG held in memory into an 8-bit grey or RGB image, converting CMYK to RGB and
 * applying the Exif orientation. Library calls run inside two jpeg::guarded bodies, one for the
 * header and one for the scanlines, so a fatal error jumps back and becomes a decode failure
 * carrying the library's text. Decompress owns the library state and destroys it on any return
 * once it was created. The image and row buffers are made between the two bodies, so they are not
 * locals of either body.
 */
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/decoders.hpp"
#include "codec/exif.hpp"
#include "codec/jpeg_guard.hpp"
#include "codec/limits.hpp"
#include "codec/orientation.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

// APP1 holds the Exif data; these markers are saved while the header is read.
constexpr int kApp1 = JPEG_APP0 + 1;

std::unexpected<Error> jpeg_failure(const char* message) { return fail(texts::fill(texts::kDecodeFailed, message)); }

int orientation_of(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == kApp1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exif_orientation({m->data, m->data_length});
    return 1;
}

// Each scan is a pass over the whole image: a small file of many empty scans would cost
// minutes. Real encoders write a dozen or so.
constexpr int kMaxScans = 500;

// Called by the library as its progress monitor. Past kMaxScans it fails the decode through the
// same jump a fatal error takes, so guarded returns false.
void limit_scans(j_common_ptr object) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(object);
    if (cinfo->input_scan_number <= kMaxScans) return;
    auto* manager = reinterpret_cast<jpeg::ErrorManager*>(object->err);
    // Nothing here may own memory: the jump skips destructors.
    const std::string_view pattern = texts::kJpegTooManyScans;
    const std::size_t hole = pattern.find("{}");
    // The text's {} hole is filled by printing the parts before and after it around kMaxScans,
    // into the manager's fixed buffer.
    std::snprintf(manager->message, sizeof manager->message, "%.*s%d%.*s", static_cast<int>(hole), pattern.data(),
                  kMaxScans, static_cast<int>(pattern.size() - hole - 2), pattern.data() + hole + 2);
    std::longjmp(manager->jump, 1);
}

struct Decompress {
    jpeg_decompress_struct cinfo{};
    jpeg::ErrorManager errors;
    jpeg_progress_mgr progress{};
    // Set inside the first guarded body right after creation, so the destructor destroys only a
    // created object even when a jump skips the rest.
    bool created = false;
    ~Decompress() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

}  // namespace

Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data) {
    Decompress d;
    jpeg::install(d.errors, reinterpret_cast<j_common_ptr>(&d.cinfo));
    jpeg_decompress_struct* cinfo = &d.cinfo;
    int orientation = 1;

    const bool header_ok = jpeg::guarded(d.errors, [&] {
        jpeg_create_decompress(cinfo);
        d.created = true;
        d.progress.progress_monitor = limit_scans;
        cinfo->progress = &d.progress;
        // Keeps whole APP1 segments, up to 0xFFFF bytes each, so orientation_of can read them
        // after the header.
        jpeg_save_markers(cinfo, kApp1, 0xFFFF);
        jpeg_mem_src(cinfo, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(cinfo, TRUE);
        // Grey stays grey, CMYK and YCCK come out as CMYK and are converted below, and everything
        // else is requested as RGB.
        switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;  // the library undoes YCCK
        default: cinfo->out_color_space = JCS_RGB; break;
        }
        jpeg_calc_output_dimensions(cinfo);
        orientation = orientation_of(cinfo);  // finishing the decode forgets the saved markers
    });
    if (!header_ok) return jpeg_failure(d.errors.message);

    const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    // CMYK rows go through one row buffer; its four bytes a pixel count toward the limit too.
    auto image = allocate_image(cinfo->output_width, cinfo->output_height, grey ? PixelLayout::Grey8 : PixelLayout::Rgb8);
    if (!image) return std::unexpected(image.error());
    // One row of 4-byte CMYK pixels; it is empty for grey and RGB.
    std::vector<std::uint8_t> cmyk_row(cmyk ? static_cast<std::size_t>(cinfo->output_width) * 4 : 0);

    std::uint8_t* pixels = image->pixels.data();
    std::uint8_t* row_buffer = cmyk_row.data();
    const std::size_t row_bytes = image->row_bytes();
    // An Adobe marker means the CMYK is stored inverted.
    const bool inverted = cinfo->saw_Adobe_marker;
    const bool body_ok = jpeg::guarded(d.errors, [&] {
        jpeg_start_decompress(cinfo);
        while (cinfo->output_scanline < cinfo->output_height) {
            std::uint8_t* out = pixels + static_cast<std::size_t>(cinfo->output_scanline) * row_bytes;
            // Grey and RGB rows decode straight into the image; a CMYK row goes to the row buffer
            // and is converted into the image row.
            JSAMPROW row = cmyk ? row_buffer : out;
            // A short read stops the loop, and the missing rows are reported after the body.
            if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
            if (!cmyk) continue;
            for (std::size_t x = 0; x < cinfo->output_width; ++x) {
                // Adobe writers store CMYK inverted (255 = no ink); others store ink amounts.
                unsigned c = row_buffer[x * 4], m = row_buffer[x * 4 + 1], y = row_buffer[x * 4 + 2], k = row_buffer[x * 4 + 3];
                if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                // Each ink complement is scaled by the black complement, with rounding. For
                // example, c = 0 and k = 0 not inverted become 255 and 255, so (255 × 255 + 127) /
                // 255 = 255, which is full red.
                out[x * 3] = static_cast<std::uint8_t>((c * k + 127) / 255);
                out[x * 3 + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                out[x * 3 + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
            }
        }
        // Skipped when rows are missing or corrupt data was seen, because both cases fail after
        // the body.
        if (!d.errors.corrupt_data && cinfo->output_scanline == cinfo->output_height) jpeg_finish_decompress(cinfo);
    });
    if (!body_ok) return jpeg_failure(d.errors.message);
    // A corrupt-data warning raised during the scanlines fails the decode, even though every row
    // was filled.
    if (d.errors.corrupt_data) return jpeg_failure(d.errors.message);
    if (cinfo->output_scanline != cinfo->output_height) return jpeg_failure(texts::kJpegRowsMissing.data());

    return apply_orientation(std::move(*image), orientation);
}

}  // namespace engine
