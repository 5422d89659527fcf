/*
 * Names an image's kind from its leading bytes, falls back to the file extension when no signature
 * matches, and gives each kind a display name. sniff_format tests signatures in a fixed order and
 * looks only at the bytes it is given, so a head that is too short fails every longer test and
 * ends as Unknown. format_from_extension knows only the four decoded kinds.
 */
#include "codec/format.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace engine {

namespace {

// True when `magic` lies at head[at, at + magic.size()). The size test runs first, so memcmp never
// reads past a short head; for example, a 10-byte head fails any 4-byte test at offset 8.
bool starts_with(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0) {
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

ImageFormat sniff_format(std::span<const std::uint8_t> head) {
    using namespace std::string_view_literals;
    if (starts_with(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
    if (starts_with(head, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
    // A RIFF container counts only when its form type at offset 8 says WebP; any other RIFF file
    // falls through to Unknown.
    if (starts_with(head, "RIFF"sv) && starts_with(head, "WEBP"sv, 8)) return ImageFormat::Webp;
    // ISO-BMFF files carry the box type at offset 4 and the major brand at offset 8. The brand
    // alone picks the decoder, and the AVIF list is tried before the HEIF one.
    if (starts_with(head, "ftyp"sv, 4)) {
        // The general HEIF brands also lead AVIF files; their compatible brands lie past the
        // sniffed bytes, so the AVIF decoder gets them and refuses what it cannot read.
        for (auto brand : {"avif"sv, "avis"sv, "mif1"sv, "msf1"sv, "miaf"sv})
            if (starts_with(head, brand, 8)) return ImageFormat::Avif;
        for (auto brand : {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv})
            if (starts_with(head, brand, 8)) return ImageFormat::Heif;
    }
    if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) return ImageFormat::Gif;
    if (starts_with(head, "BM"sv)) return ImageFormat::Bmp;
    if (starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv)) return ImageFormat::Tiff;
    if (starts_with(head, "\0\0\1\0"sv)) return ImageFormat::Ico;
    if (starts_with(head, "qoif"sv)) return ImageFormat::Qoi;
    if (starts_with(head, "v/1\x01"sv)) return ImageFormat::Exr;
    if (starts_with(head, "#?RADIANCE"sv) || starts_with(head, "#?RGBE"sv)) return ImageFormat::Hdr;
    if (starts_with(head, "farbfeld"sv)) return ImageFormat::Farbfeld;
    if (starts_with(head, "DDS "sv)) return ImageFormat::Dds;
    return ImageFormat::Unknown;
}

ImageFormat format_from_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // An extension is the dot plus at least one character, so no extension or a lone dot gives
    // Unknown before the dot is erased.
    if (ext.size() < 2) return ImageFormat::Unknown;
    ext.erase(0, 1);
    // Goes through unsigned char so that bytes above 127 are valid input to tolower; "X.JPEG" maps
    // to Jpeg.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") return ImageFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
    if (ext == "webp") return ImageFormat::Webp;
    if (ext == "avif") return ImageFormat::Avif;
    return ImageFormat::Unknown;
}

std::string_view format_name(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Webp: return "WebP";
    case ImageFormat::Avif: return "AVIF";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Ico: return "ICO";
    case ImageFormat::Heif: return "HEIF";
    case ImageFormat::Qoi: return "QOI";
    case ImageFormat::Exr: return "OpenEXR";
    case ImageFormat::Hdr: return "Radiance HDR";
    case ImageFormat::Farbfeld: return "farbfeld";
    case ImageFormat::Dds: return "DDS";
    // Unknown leaves the switch and shares the fallback name with any value outside the
    // enumerators.
    case ImageFormat::Unknown: break;
    }
    return "unknown";
}

}  // namespace engine
