#include "run/compress_files_parallel.hpp"

#include <exception>
#include <new>
#include <string>
#include <unordered_map>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "codec/header.hpp"
#include "error_texts.hpp"
#include "pipeline/compress_file.hpp"
#include "pipeline/names.hpp"
#include "pipeline/output_guard.hpp"
#include "pipeline/path_parts.hpp"
#include "report/lossy_utf8.hpp"
#include "run/memory_budget.hpp"
#include "run/standard_streams.hpp"
#include "run/thread_allowance.hpp"

namespace engine {

namespace {

/// One file's outcome; an exception from deep inside (memory exhausted, say) fails this
/// file alone instead of the run.
Result<FileResult> compress_one(const std::filesystem::path& file, const std::filesystem::path& base,
                                const CompressArgs& args, OutputGuard& guard, MemoryBudget& budget, bool on_pool) {
    try {
        // Files wait for room instead of failing together; one that cannot fit even alone
        // is refused before it is decoded.
        const ImageHeader header = read_image_header(file);
        const std::uint64_t peak = estimated_peak(header, target_kind(args.format, file), args.preset);
        if (!budget.fits_alone(peak)) {
            constexpr std::uint64_t kMiB = 1ull << 20;
            return fail(texts::fill(texts::kMemoryBudgetExceeded, std::to_string(header.width),
                                    std::to_string(header.height), std::to_string((peak + kMiB - 1) / kMiB),
                                    std::to_string(budget.total() / kMiB)));
        }
        const auto lease = budget.acquire(peak);
        if (!on_pool) return compress_file(file, base, args, &guard);
        // Isolated: while this file waits for its own parallel work, its thread must not
        // take up another file and wait there for the budget this file holds.
        return tbb::this_task_arena::isolate([&] { return compress_file(file, base, args, &guard); });
    } catch (const std::exception& e) {
        return fail(texts::fill(texts::kUnexpectedFailure, e.what()));
    } catch (...) {
        return fail(texts::fill(texts::kUnexpectedFailure, "unknown exception"));
    }
}

/// JPEG and WebP encode on the thread that calls them. A run of one such file needs no
/// pool: starting one (probing for threads, their stacks, the pool's own set-up) costs a
/// small image more CPU than its encode.
bool needs_pool(const std::vector<std::filesystem::path>& files, const CompressArgs& args) {
    if (files.size() != 1) return true;
    const TargetKind kind = target_kind(args.format, files.front());
    return kind != TargetKind::Jpeg && kind != TargetKind::Webp;
}

}  // namespace

std::vector<std::optional<std::size_t>> find_output_collisions(const std::vector<std::filesystem::path>& files,
                                                              const std::filesystem::path& base,
                                                              const CompressArgs& args) {
    std::vector<std::optional<std::size_t>> earlier(files.size());
    std::unordered_map<std::string, std::size_t> first_by_output;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto name = output_name(args.format, files[i]);
        if (!name) continue;  // fails on its own
        const std::string path =
            path_parts::join(output_folder_for(files[i], base, args.output).native(), *name);
        const auto [at, added] = first_by_output.try_emplace(path, i);
        if (!added) earlier[i] = at->second;
    }
    return earlier;
}

std::vector<std::optional<FileResult>> compress_files_parallel(const std::vector<std::filesystem::path>& files,
                                                               const std::filesystem::path& base,
                                                               const CompressArgs& args) {
    std::vector<std::optional<FileResult>> slots(files.size());
    OutputGuard guard(files);
    // Decided before any work starts, so that which input keeps a shared output does not
    // depend on which finishes first.
    const auto earlier = find_output_collisions(files, base, args);
    keep_allocator_in_address_space();
    const bool on_pool = needs_pool(files, args);
    MemoryBudget budget(run_memory_budget(on_pool ? limit_workers_to_available_threads() : 1));
    const auto compress_range = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            if (earlier[i]) {
                const auto output = path_parts::join(output_folder_for(files[i], base, args.output).native(),
                                                     *output_name(args.format, files[i]));
                write_error_line(texts::fill(texts::kFileFailedLine, display_path(files[i]),
                                             texts::fill(texts::kOutputCollision, display_path(output),
                                                         display_path(files[*earlier[i]]))));
                continue;
            }
            auto result = compress_one(files[i], base, args, guard, budget, on_pool);
            if (result) {
                slots[i] = std::move(*result);
            } else {
                write_error_line(texts::fill(texts::kFileFailedLine, display_path(files[i]), result.error().message));
            }
        }
    };
    if (on_pool) {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) { compress_range(range.begin(), range.end()); });
    } else {
        compress_range(0, files.size());
    }
    return slots;
}

}  // namespace engine
