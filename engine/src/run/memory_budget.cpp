#include "run/memory_budget.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <tbb/global_control.h>

namespace engine {

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
// Code, libraries, the report, a file's encoded bytes: beside the estimates, for the run.
constexpr std::uint64_t kRunMargin = 64 * kMiB;
// Physical memory is shared with the rest of the machine.
constexpr std::uint64_t kPhysicalShare = 8;  // one eighth left to others

std::uint64_t address_space_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    return limit.rlim_cur;
}

std::uint64_t control_group_limit() {
    std::ifstream file("/sys/fs/cgroup/memory.max");
    std::string text;
    if (!(file >> text) || text.empty() || text == "max") return kUnlimited;
    try {
        return std::stoull(text);
    } catch (...) {
        return kUnlimited;
    }
}

std::uint64_t physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return kUnlimited;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

/// The process's mapped size now (what an address-space limit counts).
std::uint64_t mapped_now() {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file) return 0;
    unsigned long long pages = 0;
    const int read = std::fscanf(file, "%llu", &pages);
    std::fclose(file);
    const long page = ::sysconf(_SC_PAGESIZE);
    return read == 1 && page > 0 ? pages * static_cast<std::uint64_t>(page) : 0;
}

std::uint64_t less(std::uint64_t total, std::uint64_t margin) { return total > margin ? total - margin : 0; }

}  // namespace

void keep_allocator_in_address_space() {
    // Each thread's arena reserves 64 MiB of address space up front; under a cap that is
    // room the images need. One arena serves them all.
    if (address_space_limit() != kUnlimited) ::mallopt(M_ARENA_MAX, 1);
}

MemoryBudget::Lease MemoryBudget::acquire(std::uint64_t bytes) {
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_held == 0 || m_held + bytes <= m_total; });
    m_held += bytes;
    return Lease(*this, bytes);
}

void MemoryBudget::release(std::uint64_t bytes) {
    {
        const std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_freed.notify_all();
}

std::uint64_t run_memory_budget(std::size_t workers) {
    const std::uint64_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
    const std::uint64_t per_worker = stack + 8 * kMiB;
    const std::uint64_t address_space = address_space_limit();
    std::uint64_t budget = kUnlimited;
    if (address_space != kUnlimited) {
        budget = less(address_space, mapped_now() + kRunMargin + workers * per_worker);
    }
    const std::uint64_t memory = std::min(control_group_limit(), physical_memory());
    if (memory != kUnlimited) budget = std::min(budget, less(memory - memory / kPhysicalShare, kRunMargin));
    return budget;
}

namespace {

std::uint64_t round_up(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

/// The AV1 encoder's part of an AVIF output, in address space (what a cap counts; the
/// resident part is less). Measured with heaptrack and the process's peak mapped size on
/// libaom 3.6 at 4:4:4 (bench/README.md): per pixel of the frame padded to whole 128-pixel
/// superblocks, 17 bytes of coefficient and mode buffers; per pixel of a frame buffer with
/// its 64-pixel border, 3 bytes each. Its peak is the larger of two moments: two frame
/// buffers and the block hash tables of an image it takes for screen content (22 bytes a
/// pixel, with the output buffer of 6 and libavif's planes of 4), or five frame buffers
/// once the loop filters are searched.
std::uint64_t av1_encoder_peak(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t pixels = width * height;
    const std::uint64_t superblocks = round_up(width, 128) * round_up(height, 128);
    const std::uint64_t bordered = (round_up(width, 8) + 128) * (round_up(height, 8) + 128);
    return 17 * superblocks + std::max(6 * bordered + 32 * pixels, 15 * bordered + 10 * pixels);
}

}  // namespace

std::uint64_t estimated_peak(const ImageHeader& header, TargetKind kind, CompressionPreset preset) {
    (void)preset;  // the presets' peaks are within a tenth of each other
    constexpr std::uint64_t kSmall = 16 * kMiB;
    if (!header.has_size() || kind == TargetKind::Unsupported) return kSmall;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    const std::uint64_t decoded = header.decoded_bytes();
    // From the measured peaks (maximum resident set less the idle process, of flat grey,
    // RGB and RGBA images of 3000 × 3000 to every format and preset, bench/memory-bench.sh):
    // the decoded image and each encoder's buffers per pixel, rounded up. The PNG
    // optimiser's copies also grow with the decoded bytes.
    std::uint64_t per_decoded_byte = 1, per_pixel = 0, encoder = 0;
    switch (kind) {
    case TargetKind::Png: per_decoded_byte = 3, per_pixel = 14; break;
    case TargetKind::Jpeg: per_pixel = 6; break;
    case TargetKind::Webp: per_pixel = 6; break;
    // The encoder's two threads' stacks on top of its buffers.
    case TargetKind::Avif: encoder = av1_encoder_peak(header.width, header.height) + 16 * kMiB; break;
    case TargetKind::Unsupported: break;
    }
    // Decoders that hold more than the output: a progressive JPEG's coefficients, the AV1
    // decoder's planes.
    if (header.format == ImageFormat::Jpeg) per_pixel += 6;
    if (header.format == ImageFormat::Avif) per_pixel += 8;
    return decoded * per_decoded_byte + pixels * per_pixel + encoder + kSmall;
}

}  // namespace engine
