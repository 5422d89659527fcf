#pragma once

#include <cstddef>
#include <memory>

#include <tbb/global_control.h>

namespace engine {

/// How many threads this process can start now, at most `wanted` (each with the worker
/// pool's stack size): the threads are started, counted and ended again. A per-user
/// thread limit, a failing thread library or an address-space cap all show here.
std::size_t threads_available(std::size_t wanted);

/// Caps the worker pool, for its lifetime, at the calling thread plus the workers that
/// could be started: the pool's own worker threads end the process when they cannot
/// start theirs, so it must not try for more than there are.
class ThreadAllowance {
public:
    ThreadAllowance();
    ~ThreadAllowance();
    ThreadAllowance(const ThreadAllowance&) = delete;
    ThreadAllowance& operator=(const ThreadAllowance&) = delete;
    std::size_t workers() const { return m_workers; }

private:
    std::size_t m_workers;
    std::unique_ptr<tbb::global_control> m_control;
};

}  // namespace engine
