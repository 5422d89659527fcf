#include "codec/decode.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "codec/decoders.hpp"
#include "codec/format.hpp"
#include "error_texts.hpp"

namespace engine {

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::unexpected<Error> map_open_error(int error) { return fail(texts::fill(texts::kCannotOpen, system_text(error))); }
std::unexpected<Error> map_read_error(int error) { return fail(texts::fill(texts::kCannotRead, system_text(error))); }
std::unexpected<Error> map_decode_error(std::string_view detail) { return fail(texts::fill(texts::kDecodeFailed, detail)); }

// The whole file from where the sniffing began; the decoders work from memory.
Result<std::vector<std::uint8_t>> read_all(std::FILE* file) {
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        data.insert(data.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file)) return map_decode_error(system_text(errno ? errno : EIO));
    return data;
}

Result<DecodedImage> decode_file(std::FILE* file, const std::filesystem::path& path) {
    std::uint8_t head[kSniffBytes];
    errno = 0;
    const long start = std::ftell(file);
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (std::ferror(file) || start < 0) return map_read_error(errno ? errno : EIO);
    if (std::fseek(file, start, SEEK_SET) != 0) return map_read_error(errno ? errno : EIO);

    ImageFormat format = sniff_format({head, got});
    if (format == ImageFormat::Unknown) format = format_from_extension(path);
    switch (format) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Webp:
    case ImageFormat::Avif: break;
    case ImageFormat::Unknown: return map_decode_error(texts::kUnknownImageFormat);
    default: return map_decode_error(texts::fill(texts::kImageFormatNotSupported, format_name(format)));
    }

    auto data = read_all(file);
    if (!data) return std::unexpected(data.error());
    switch (format) {
    case ImageFormat::Png: return decode_png(*data);
    case ImageFormat::Jpeg: return decode_jpeg(*data);
    case ImageFormat::Webp: return decode_webp(*data);
    default: return decode_avif(*data);
    }
}

}  // namespace

Result<DecodedImage> decode_image(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return map_open_error(errno ? errno : ENOENT);
    try {
        return decode_file(file.get(), path);
    } catch (const std::bad_alloc&) {
        return map_decode_error(system_text(ENOMEM));
    }
}

}  // namespace engine
