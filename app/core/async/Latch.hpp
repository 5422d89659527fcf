#pragma once

#include <coroutine>
#include <vector>

namespace app {

/// Opens once; coroutines that await it before then resume when it opens. For "wait
/// until the stored record has been read". Main thread only.
class Latch {
public:
    bool isOpen() const { return m_open; }

    void open() {
        if (m_open) {
            return;
        }
        m_open = true;
        const auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto handle : waiting) {
            handle.resume();
        }
    }

    auto wait() {
        struct Awaiter {
            Latch& latch;
            bool await_ready() const noexcept { return latch.m_open; }
            void await_suspend(std::coroutine_handle<> waiting) { latch.m_waiting.push_back(waiting); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

}  // namespace app
