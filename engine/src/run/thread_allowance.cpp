#include "run/thread_allowance.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

namespace engine {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

void* wait_at_gate(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return nullptr;
}

// The worker cap is kept for the life of the process on purpose (see the header). A pointer
// the optimiser may not drop keeps it reachable, so leak checks do not take it for a leak.
[[gnu::used]] tbb::global_control* worker_cap = nullptr;

}  // namespace

std::size_t threads_available(std::size_t wanted) {
    const std::size_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return 0;
    if (stack > 0) ::pthread_attr_setstacksize(&attributes, stack);
    Gate gate;
    std::vector<pthread_t> started;
    started.reserve(wanted);
    // All of them alive at once, as the pool's workers would be.
    while (started.size() < wanted) {
        pthread_t thread;
        if (::pthread_create(&thread, &attributes, wait_at_gate, &gate) != 0) break;
        started.push_back(thread);
    }
    ::pthread_attr_destroy(&attributes);
    {
        const std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (const pthread_t thread : started) ::pthread_join(thread, nullptr);
    return started.size();
}

std::size_t limit_workers_to_available_threads() {
    static const std::size_t workers = [] {
        const std::size_t processors = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        const std::size_t count = 1 + threads_available(processors - 1);
        worker_cap = new tbb::global_control(tbb::global_control::max_allowed_parallelism, count);
        return count;
    }();
    return workers;
}

}  // namespace engine
