/*
 * Turns an input path and the chosen output format into what compress_file needs: the encoder
 * kind, the output file's name and folder, the hidden temporary name beside it, and the path text
 * for the report. Extension tests use the file name's extension made valid UTF-8 and lower-cased
 * in ASCII, so "PHOTO.JPG" and "photo.jpg" are treated alike. Names are split with path_parts on
 * the native byte string.
 */
#include "pipeline/names.hpp"

#include <cstdint>

#include "pipeline/path_parts.hpp"
#include "report/lossy_utf8.hpp"

namespace engine {

namespace fs = std::filesystem;

std::optional<std::string> lower_extension(const fs::path& path) {
    const auto name = path_parts::file_name(path.native());
    if (!name) return std::nullopt;
    const auto ext = path_parts::extension(*name);
    if (!ext) return std::nullopt;
    std::string text = lossy_utf8(*ext);
    for (char& c : text) {
        // Only A to Z change; the bytes of a multi-byte UTF-8 character never fall in that range
        // and stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool is_supported_image(const fs::path& path) {
    const auto ext = lower_extension(path);
    return ext && (*ext == "png" || *ext == "jpg" || *ext == "jpeg" || *ext == "webp" || *ext == "avif");
}

TargetKind target_kind(OutputFormat format, const fs::path& input) {
    // An explicit format wins whatever the extension, so a .png input under Jpeg gives
    // TargetKind::Jpeg.
    switch (format) {
        case OutputFormat::Png: return TargetKind::Png;
        case OutputFormat::Jpeg: return TargetKind::Jpeg;
        case OutputFormat::Webp: return TargetKind::Webp;
        case OutputFormat::Avif: return TargetKind::Avif;
        case OutputFormat::Auto: break;
    }
    const auto ext = lower_extension(input);
    if (!ext) return TargetKind::Unsupported;
    if (*ext == "png") return TargetKind::Png;
    if (*ext == "jpg" || *ext == "jpeg") return TargetKind::Jpeg;
    if (*ext == "webp") return TargetKind::Webp;
    if (*ext == "avif") return TargetKind::Avif;
    return TargetKind::Unsupported;
}

std::optional<std::string> output_name(OutputFormat format, const fs::path& input) {
    const auto name = path_parts::file_name(input.native());
    if (!name) return std::nullopt;
    const std::string stem = lossy_utf8(path_parts::stem(*name));
    switch (format) {
        // Auto keeps the whole name, original extension included.
        case OutputFormat::Auto: return lossy_utf8(*name);
        case OutputFormat::Png: return stem + ".png";
        case OutputFormat::Jpeg: return stem + ".jpg";
        case OutputFormat::Webp: return stem + ".webp";
        case OutputFormat::Avif: return stem + ".avif";
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

fs::path output_folder_for(const fs::path& input, const fs::path& base, const fs::path& output) {
    const auto parent = path_parts::parent(input.native());
    if (!parent) return output;
    const auto relative = path_parts::strip_prefix(*parent, base.native());
    // An input lying directly in the base folder leaves an empty remainder, so its output goes
    // straight into the output folder.
    if (!relative || relative->empty()) return output;
    return fs::path(path_parts::join(output.native(), *relative));
}

std::string temporary_name_for(std::string_view name) {
    constexpr std::size_t kNameMax = 255;  // bytes in one name on Linux file systems
    constexpr std::size_t kDecoration = 5;  // "." and ".tmp"
    // Names of up to 250 bytes take the usual form.
    if (name.size() + kDecoration <= kNameMax) return "." + std::string(name) + ".tmp";
    // Too long for the usual form: a cut-down name with a hash of the whole one, so that
    // two long names sharing their beginning keep apart.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    // Writes the hash as 16 lower-case hex digits, most significant nibble first.
    for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 15];
    hex[16] = 0;
    // keep is 255 - 5 - 1 - 16 = 233, so "." plus 233 bytes plus "~" plus 16 digits plus ".tmp"
    // comes to exactly 255. Stepping back below only shortens the name. The name is longer than
    // 250 bytes here, so name[keep] is in range.
    std::size_t keep = kNameMax - kDecoration - 1 - 16;
    // Cut at a character boundary, not inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + std::string(name.substr(0, keep)) + "~" + hex + ".tmp";
}

fs::path temporary_path_for(const fs::path& target) {
    const std::string_view native = target.native();
    const std::string hidden = temporary_name_for(path_parts::file_name(native).value_or(""));
    const auto folder = path_parts::parent(native);
    // A target with no folder gives just the hidden name, which is then relative to the current
    // directory.
    return fs::path(folder ? path_parts::join(*folder, hidden) : hidden);
}

std::string report_file_text(const fs::path& output_path, const fs::path& output) {
    const auto relative = path_parts::strip_prefix(output_path.native(), output.native());
    // Either way the text passes through lossy_utf8, so the report always holds valid UTF-8
    // whatever bytes the path contains.
    return lossy_utf8(relative ? *relative : std::string_view(output_path.native()));
}

}  // namespace engine
