#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "codec/header.hpp"
#include "pipeline/names.hpp"
#include "types.hpp"

namespace engine {

/// The memory a run may give to the files it works on at once. A worker takes a file's
/// estimated peak before decoding it and waits while the others hold too much; a file
/// that fits alone always gets its turn once the others are done.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t total) : m_total(total) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::uint64_t total() const { return m_total; }

    /// Held bytes, given back when it ends.
    class Lease {
    public:
        Lease(MemoryBudget& budget, std::uint64_t bytes) : m_budget(&budget), m_bytes(bytes) {}
        Lease(Lease&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (m_budget) m_budget->release(m_bytes);
        }

    private:
        MemoryBudget* m_budget;
        std::uint64_t m_bytes;
    };

    bool fits_alone(std::uint64_t bytes) const { return bytes <= m_total; }
    /// Waits until `bytes` fit beside what is held, or nothing is held, and takes them.
    Lease acquire(std::uint64_t bytes);

private:
    void release(std::uint64_t bytes);

    const std::uint64_t m_total;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::uint64_t m_held = 0;
};

/// Under an address-space limit, keeps the allocator to one arena for all threads (each
/// arena reserves 64 MiB); before any thread is started.
void keep_allocator_in_address_space();

/// The memory of this run: the smallest of the address-space limit, the control group's
/// memory limit and the physical memory, less what the process already takes and a
/// margin for each of its `workers` threads.
std::uint64_t run_memory_budget(std::size_t workers);

/// The expected peak memory of compressing one file to `kind`, from its header; a small
/// fixed amount when the header gave no size (such a file fails in decoding).
std::uint64_t estimated_peak(const ImageHeader& header, TargetKind kind, CompressionPreset preset);

}  // namespace engine
