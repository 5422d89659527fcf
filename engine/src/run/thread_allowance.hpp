#pragma once

#include <cstddef>

namespace engine {

/// How many threads this process can start now, at most `wanted` (each with the worker
/// pool's stack size): the threads are started, counted and ended again. A per-user
/// thread limit, a failing thread library or an address-space cap all show here.
std::size_t threads_available(std::size_t wanted);

/// Caps the worker pool, for the rest of the process, at the calling thread plus the
/// workers that could be started, and returns that number. The pool's own threads end
/// the process when they cannot start theirs, so it must not try for more than there
/// are; the cap is never lifted, since lifting it makes the pool start threads again.
/// Later calls return the first answer.
std::size_t limit_workers_to_available_threads();

}  // namespace engine
