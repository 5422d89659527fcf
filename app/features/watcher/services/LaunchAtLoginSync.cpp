/*
 * Wraps the launch-at-login channel in two operations that never throw std::exception: atLoad
 * brings the host in line with the stored wish at start-up, and request asks for a change and
 * reports the host's actual state when the change fails. Each failure is printed with its reason,
 * and a state that cannot be read counts as off.
 */
#include "features/watcher/services/LaunchAtLoginSync.hpp"

#include "core/async/UncaughtErrors.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"

#include <QDebug>
#include <QString>

#include <exception>

namespace app::launchAtLoginSync {
namespace {

void print(const char* what, const QString& why) {
    qInfo().noquote() << QString::fromUtf8(what) + QStringLiteral(": ") + why;
}

// Any std::exception from the check is printed and treated as off.
QCoro::Task<bool> currentState() {
    try {
        const bool enabled = co_await LaunchAtLoginChannel::isEnabled();
        co_return enabled;
    } catch (const std::exception&) {
        print("Failed to check auto-start status", describeError(std::current_exception()));
    }
    co_return false;
}

}  // namespace

QCoro::Task<bool> atLoad(bool storedWish) {
    const bool status = co_await currentState();
    // With no wish, or the host already on, the current state is returned unchanged; only a wish
    // of true with the host off attempts enabling.
    if (!storedWish || status) {
        co_return status;
    }
    try {
        const bool done = co_await LaunchAtLoginChannel::setEnabled(true);
        if (done) {
            co_return true;
        }
        print("Failed to sync enable", QString::fromUtf8(LaunchAtLoginChannel::kRefused));
    } catch (const std::exception&) {
        print("Failed to sync enable", describeError(std::current_exception()));
    }
    // Reached after a refusal or failure, so the result is the state read before the attempt,
    // which is false here.
    co_return status;
}

QCoro::Task<std::optional<bool>> request(bool enabled) {
    try {
        // The host answers a change it could not make with false.
        const bool done = co_await LaunchAtLoginChannel::setEnabled(enabled);
        if (done) {
            co_return std::nullopt;
        }
        print("Failed to toggle auto-start", QString::fromUtf8(LaunchAtLoginChannel::kRefused));
    } catch (const std::exception&) {
        print("Failed to toggle auto-start", describeError(std::current_exception()));
    }
    // After a refusal or failure, the switch gets the host's real state, which is itself false if
    // that read also fails.
    const bool actual = co_await currentState();
    co_return actual;
}

}  // namespace app::launchAtLoginSync
