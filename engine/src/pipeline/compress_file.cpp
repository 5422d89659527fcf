#include "pipeline/compress_file.hpp"

#include <mutex>
#include <optional>

#include "codec/decode.hpp"
#include "codec/decoders.hpp"
#include "codec/encoders.hpp"
#include "error_texts.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/names.hpp"
#include "pipeline/output_guard.hpp"
#include "pipeline/path_parts.hpp"
#include "pipeline/write_atomic.hpp"
#include "png/compress_png.hpp"
#include "report/lossy_utf8.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

/// Only a JPEG made from a format that can carry alpha gets the transparency test.
bool wants_alpha_warning(TargetKind kind, const fs::path& input) {
    if (kind != TargetKind::Jpeg) return false;
    const auto ext = lower_extension(input);
    return ext && (*ext == "png" || *ext == "webp" || *ext == "avif");
}

struct Encoded {
    Bytes bytes;
    bool alpha_warning = false;
};

// A PNG becomes a JPEG a strip of rows at a time, so that the decoded image is never held
// whole (its pages cost more than the strip's conversion); the transparency test reads
// the same rows. Nothing when the PNG must be decoded whole.
std::optional<Result<Encoded>> png_to_jpeg(const ImageFile& file, const fs::path& input, const CompressArgs& args) {
    if (file.format != ImageFormat::Png) return std::nullopt;
    auto stream = png_row_stream(file.data.bytes(), kJpegMaxDimension);
    if (!stream) return Result<Encoded>(std::unexpected(std::move(stream.error())));
    if (!*stream) return std::nullopt;
    bool transparent = false;
    auto bytes = encode_jpeg(**stream, args.quality, args.preset, transparent);
    if (!bytes) return Result<Encoded>(std::unexpected(std::move(bytes.error())));
    return Result<Encoded>(Encoded{std::move(*bytes), wants_alpha_warning(TargetKind::Jpeg, input) && transparent});
}

// The input is decoded once: the transparency test reads the image the JPEG encoder gets.
// The lossy encoders take the image over and let it go once they hold its pixels.
// A failed decode fails the file either way, so the warning is never needed then.
Result<Encoded> encode(TargetKind kind, const fs::path& input, const CompressArgs& args) {
    if (kind == TargetKind::Unsupported) return fail(texts::fill(texts::kUnsupportedFormat, display_path(input)));
    auto file = read_image_file(input);
    if (!file) return std::unexpected(std::move(file.error()));
    if (kind == TargetKind::Jpeg) {
        if (auto streamed = png_to_jpeg(*file, input, args)) return std::move(*streamed);
    }
    auto image = decode_image_file(*file);
    file->data.release();  // the encoders need the pixels only
    if (!image) return std::unexpected(std::move(image.error()));
    Result<Bytes> bytes = fail(texts::fill(texts::kUnsupportedFormat, display_path(input)));
    bool alpha_warning = false;
    switch (kind) {
        case TargetKind::Png: bytes = compress_png(std::move(*image), args.preset); break;
        case TargetKind::Jpeg:
            alpha_warning = wants_alpha_warning(kind, input) && has_transparency(*image);
            bytes = encode_jpeg(std::move(*image), args.quality, args.preset);
            break;
        case TargetKind::Webp: bytes = encode_webp(std::move(*image), args.quality, args.preset); break;
        case TargetKind::Avif: bytes = encode_avif(std::move(*image), args.quality, args.preset); break;
        case TargetKind::Unsupported: break;
    }
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return Encoded{std::move(*bytes), alpha_warning};
}

}  // namespace

Result<FileResult> compress_file(const fs::path& input, const fs::path& base, const CompressArgs& args,
                                 OutputGuard* guard) {
    const auto original_bytes = file_size_of(input);
    if (!original_bytes) return std::unexpected(original_bytes.error());

    const auto name = output_name(args.format, input);
    if (!name) return fail(std::string(texts::kInvalidFileName));
    const TargetKind kind = target_kind(args.format, input);

    const fs::path folder = output_folder_for(input, base, args.output);
    if (auto made = create_dir_all(folder); !made) return std::unexpected(made.error());
    const fs::path output_path(path_parts::join(folder.native(), *name));

    if (guard && (guard->is_input(output_path) || guard->is_input(temporary_path_for(output_path)))) {
        return fail(texts::fill(texts::kOutputIsInput, display_path(output_path)));
    }

    const auto encoded = encode(kind, input, args);
    if (!encoded) return std::unexpected(encoded.error());

    std::unique_lock<std::mutex> turn;
    if (guard) turn = guard->lock_output(folder, *name);
    // The size of the file this call published, not of whatever another engine may have
    // put at the name since.
    const auto compressed_bytes = write_atomic(output_path, encoded->bytes);
    if (!compressed_bytes) return std::unexpected(compressed_bytes.error());

    return make_file_result(report_file_text(output_path, args.output), *original_bytes, *compressed_bytes,
                            encoded->alpha_warning);
}

}  // namespace engine
