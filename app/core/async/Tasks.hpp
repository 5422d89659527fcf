#pragma once

// moc cannot parse the standard headers QCoro pulls in, and needs nothing from here.
#ifndef Q_MOC_RUN

#include "core/async/UncaughtErrors.hpp"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace app {

/// Lets a started task run on by itself; an exception it ends with goes to the
/// application's handler of uncaught errors. Use it wherever a signal or a "do not wait"
/// starts a coroutine:
///
///     connect(button, &QPushButton::clicked, this, [this, paths] {
///         launch(m_container.get(imageListProvider).addImages(paths));
///     });
template <typename T>
void launch(QCoro::Task<T> task) {
    [](QCoro::Task<T> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }(std::move(task));
}

/// Suspends until the event loop has handled what is already queued. When `context` is
/// destroyed meanwhile the coroutine is never resumed, so it cannot touch what is gone.
inline auto yieldToEventLoop(QObject* context = QCoreApplication::instance()) {
    struct Awaiter {
        QObject* context;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const {
            QMetaObject::invokeMethod(
                context, [waiting]() { waiting.resume(); }, Qt::QueuedConnection);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{context};
}

/// Runs blocking work (a deep folder scan) on Qt's thread pool and completes on the
/// calling thread with its result; an exception it throws is thrown again here. The work
/// must not touch state holders. Name the callable before awaiting (GCC 12 destroys a
/// lambda temporary inside a co_await expression twice):
///
///     auto work = [folder] { return folderScanner::scan(folder); };
///     QList<ImageItem> found = co_await runInBackground(std::move(work));
template <typename Work, typename Result = std::invoke_result_t<Work>>
QCoro::Task<Result> runInBackground(Work work) {
    using Outcome = std::variant<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>, std::exception_ptr>;
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                return std::monostate{};
            } else {
                return work();
            }
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome outcome = co_await future;
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*error);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(std::get<0>(outcome));
    }
}

}  // namespace app

#endif  // Q_MOC_RUN
