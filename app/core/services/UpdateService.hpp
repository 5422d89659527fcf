#pragma once

#include "core/services/Updater.hpp"

namespace app {

/// Points the updater at the update feed and asks it for checks. Independent of every
/// other service; no operation throws.
class UpdateService {
public:
    UpdateService() = delete;

    /// Sets the feed address, then checks in the background.
    static QCoro::Task<void> initialize();
    /// Checks in the foreground, whether or not `initialize` ran, and hands the result on
    /// for the screens to show.
    static QCoro::Task<UpdateCheckResult> checkForUpdates();

    /// The updater, made on first use with the build's feed address.
    static Updater& updater();

    /// A new updater made from the settings in force.
    static void resetForTesting();
};

}  // namespace app
