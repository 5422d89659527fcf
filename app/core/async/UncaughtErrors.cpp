/*
 * Keeps one process-wide handler of uncaught errors behind a mutex, starting with one that prints
 * through qWarning, and lets any thread swap it or report to it. Reporting copies the handler
 * under the lock and calls the copy only after the lock is released. When the installed handler
 * itself throws, the error is printed instead, so nothing escapes reportUncaughtError.
 */
#include "core/async/UncaughtErrors.hpp"

#include <QDebug>

#include <mutex>
#include <stdexcept>

namespace app {
namespace {

void printError(std::exception_ptr error) {
    qWarning().noquote() << "Uncaught error:" << describeError(error);
}

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UncaughtErrorHandler& currentHandler() {
    // Function-local statics are initialized once, on first use, even when several threads get
    // here at the same time.
    static UncaughtErrorHandler handler = printError;
    return handler;
}

}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    std::lock_guard lock(handlerMutex());
    UncaughtErrorHandler previous = std::move(currentHandler());
    // An empty function puts the printing default back, so the stored handler is never empty when
    // reportUncaughtError calls it.
    currentHandler() = handler ? std::move(handler) : UncaughtErrorHandler(printError);
    return previous;
}

void reportUncaughtError(std::exception_ptr error) {
    UncaughtErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // Copied under the lock and called after it is released, so a handler that reports an
        // error or installs a handler itself does not deadlock on the non-recursive mutex.
        handler = currentHandler();
    }
    try {
        handler(error);
    } catch (...) {
        // The handler of last resort must not throw into the event loop either.
        printError(error);
    }
}

QString describeError(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("no error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace app
