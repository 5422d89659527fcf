#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

namespace app::launchAtLoginSync {

/// What the host does at start-up, after asking it to start the application at login when
/// the stored wish says so (the wish turns it on, never off). A failed call is printed and
/// counts as off.
QCoro::Task<bool> atLoad(bool storedWish);

/// Asks the host for `enabled`. Nullopt when it made the change; when it refused (or the
/// call failed) what it actually does, so the switch can show that.
QCoro::Task<std::optional<bool>> request(bool enabled);

}  // namespace app::launchAtLoginSync
