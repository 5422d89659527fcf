#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace app {

/// Receives every error that nothing else caught: coroutines started from signals and
/// background work hand theirs here, so no exception ever reaches the event loop.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

/// Installs the application's handler and returns the one it replaces. The default one
/// prints the error on standard error.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

/// Hands an error to the current handler; safe from any thread.
void reportUncaughtError(std::exception_ptr error);

/// The text of an error: its what() for a std::exception, else a fixed text.
QString describeError(const std::exception_ptr& error);

}  // namespace app
