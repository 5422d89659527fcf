/*
 * Guards and drives a compress run: the output folder's canonical path must not equal or lie
 * inside the input's, then the input files are collected and the output folder is made only when
 * there are files. The files are compressed in parallel against the folder they are mirrored from,
 * and the results are turned into the response.
 */
#include "run/run_compress.hpp"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "error_texts.hpp"
#include "pipeline/file_system.hpp"
#include "pipeline/path_parts.hpp"
#include "report/lossy_utf8.hpp"
#include "run/collect_input_files.hpp"
#include "run/compress_files_parallel.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

/// Absolute, with every link, "." and ".." resolved; the path as given when that fails.
std::string canonical_or_given(const fs::path& path) {
    // realpath with a null buffer allocates its result with malloc, so std::free releases it; a
    // null result (a missing component, a dangling link) falls back to the given path.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path.native();
}

bool is_folder(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool output_inside_input(const fs::path& input, const fs::path& output) {
    // For example, input /a/b holds /a/b/c but not /a/bc, since the prefix is matched by
    // components.
    return path_parts::strip_prefix(canonical_or_given(output), canonical_or_given(input)).has_value();
}

fs::path base_folder(const fs::path& input) {
    if (is_folder(input)) return input;
    if (const auto parent = path_parts::parent(input.native())) return fs::path(std::string(*parent));
    return input;
}

Result<CompressionResponse> run_compress(const CompressArgs& args) {
    if (output_inside_input(args.input, args.output)) {
        return fail(texts::fill(texts::kOutputInsideInput, display_path(args.output), display_path(args.input)));
    }
    const std::vector<fs::path> files = collect_input_files(args.input, args.output);
    // Returning before create_dir_all means an input with no files leaves no output folder behind.
    if (files.empty()) return CompressionResponse{};
    // The folder creation error is passed on unchanged.
    if (auto made = create_dir_all(args.output); !made) return std::unexpected(made.error());
    return make_response(compress_files_parallel(files, base_folder(args.input), args));
}

}  // namespace engine
