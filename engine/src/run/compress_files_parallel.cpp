#include "run/compress_files_parallel.hpp"

#include <exception>
#include <new>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "error_texts.hpp"
#include "pipeline/compress_file.hpp"
#include "pipeline/output_guard.hpp"
#include "report/lossy_utf8.hpp"
#include "run/standard_streams.hpp"

namespace engine {

namespace {

/// One file's outcome; an exception from deep inside (memory exhausted, say) fails this
/// file alone instead of the run.
Result<FileResult> compress_one(const std::filesystem::path& file, const std::filesystem::path& base,
                                const CompressArgs& args, OutputGuard& guard) {
    try {
        return compress_file(file, base, args, &guard);
    } catch (const std::exception& e) {
        return fail(texts::fill(texts::kUnexpectedFailure, e.what()));
    } catch (...) {
        return fail(texts::fill(texts::kUnexpectedFailure, "unknown exception"));
    }
}

}  // namespace

std::vector<std::optional<FileResult>> compress_files_parallel(const std::vector<std::filesystem::path>& files,
                                                               const std::filesystem::path& base,
                                                               const CompressArgs& args) {
    std::vector<std::optional<FileResult>> slots(files.size());
    OutputGuard guard(files);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 1), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            auto result = compress_one(files[i], base, args, guard);
            if (result) {
                slots[i] = std::move(*result);
            } else {
                write_error_line(texts::fill(texts::kFileFailedLine, display_path(files[i]), result.error().message));
            }
        }
    });
    return slots;
}

}  // namespace engine
