/*
 * Keeps one process-wide Updater in a shared pointer, made from the settings in force on first use
 * and dropped by resetForTesting so that the next use makes a new one. Each operation copies the
 * shared pointer before awaiting, which keeps that updater alive for the whole check even if a
 * reset drops it meanwhile.
 */
#include "core/services/UpdateService.hpp"

#include "core/services/ServiceSettings.hpp"

#include <memory>

namespace app {
namespace {

std::shared_ptr<Updater>& heldUpdater() {
    static std::shared_ptr<Updater> updater;
    return updater;
}

std::shared_ptr<Updater> sharedUpdater() {
    auto& held = heldUpdater();
    if (!held) {
        const ServiceSettings& settings = ServiceSettings::current();
        held = std::make_shared<Updater>(QUrl(settings.updateFeedUrl), settings.applicationVersion);
    }
    return held;
}

}  // namespace

QCoro::Task<void> UpdateService::initialize() {
    try {
        auto updater = sharedUpdater();
        // Reads the feed address again, so settings replaced after the updater was made still take
        // effect here.
        updater->setFeedUrl(QUrl(ServiceSettings::current().updateFeedUrl));
        co_await updater->checkInBackground();
    } catch (...) {
        // The updater is best effort at start.
    }
}

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdates() {
    try {
        auto updater = sharedUpdater();
        co_return co_await updater->checkInForeground();
    } catch (const std::exception& e) {
        UpdateCheckResult result;
        result.error = QString::fromUtf8(e.what());
        co_return result;
    } catch (...) {
        co_return UpdateCheckResult{};
    }
}

Updater& UpdateService::updater() {
    return *sharedUpdater();
}

void UpdateService::resetForTesting() {
    heldUpdater().reset();
}

}  // namespace app
