#include "features/settings/providers/SettingsNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

#include <QPointer>

namespace app {
namespace {

// The fields in which `to` differs from `from`, as a change that can be replayed on
// another record.
std::function<AppSettings(const AppSettings&)> difference(const AppSettings& from, const AppSettings& to) {
    return [from, to](const AppSettings& base) {
        return AppSettings(from.quality() != to.quality() ? to.quality() : base.quality(),
                           from.preset() != to.preset() ? to.preset() : base.preset(),
                           from.outputFolder() != to.outputFolder() ? to.outputFolder() : base.outputFolder(),
                           from.replaceOriginal() != to.replaceOriginal() ? to.replaceOriginal() : base.replaceOriginal(),
                           from.analyticsEnabled() != to.analyticsEnabled() ? to.analyticsEnabled()
                                                                             : base.analyticsEnabled(),
                           from.autoStartCompression() != to.autoStartCompression() ? to.autoStartCompression()
                                                                                     : base.autoStartCompression(),
                           from.targetFormats() != to.targetFormats() ? to.targetFormats() : base.targetFormats());
    };
}

}  // namespace

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](ProviderContainer& container) { return std::make_unique<SettingsNotifier>(container); }};

SettingsNotifier::SettingsNotifier(ProviderContainer& container) : m_container(container) {
    launch(loadSettings());
}

void SettingsNotifier::setQuality(int quality) {
    change([quality](const AppSettings& s) { return s.copyWith({.quality = quality}); });
}

void SettingsNotifier::setPreset(CompressionPreset preset) {
    change([preset](const AppSettings& s) { return s.copyWith({.preset = preset}); });
}

void SettingsNotifier::setOutputFolder(const QString& folder) {
    change([folder](const AppSettings& s) { return s.copyWith({.outputFolder = folder}); });
}

void SettingsNotifier::setAnalyticsEnabled(bool enabled) {
    change([enabled](const AppSettings& s) { return s.copyWith({.analyticsEnabled = enabled}); });
}

void SettingsNotifier::updateSettings(const AppSettings& settings) {
    change(difference(state(), settings));
}

void SettingsNotifier::change(Change change) {
    if (!m_loaded.isOpen()) {
        m_changesBeforeLoad.push_back(change);
    }
    setState(change(state()));
    launch(saveSettings());
}

QCoro::Task<void> SettingsNotifier::loaded() {
    co_await m_loaded.wait();
}

QCoro::Task<void> SettingsNotifier::loadSettings() {
    std::optional<AppSettings> stored;
    const QPointer<SettingsNotifier> alive(this);
    try {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        const std::optional<QString> text = co_await store.getString(preferenceKeys::kAppSettings);
        if (!alive) {
            co_return;
        }
        if (text) {
            const auto json = nlohmann::ordered_json::parse(text->toStdString());
            stored = AppSettings::fromJson(json);
        }
    } catch (...) {
        // Unreadable: the record in memory stays as it is.
    }
    if (!alive) {
        co_return;  // the read failed because the store went with its container
    }
    if (stored) {
        AppSettings next = *stored;
        for (const Change& change : m_changesBeforeLoad) {
            next = change(next);
        }
        setState(std::move(next));
    }
    m_changesBeforeLoad.clear();
    m_loaded.open();
}

QCoro::Task<void> SettingsNotifier::saveSettings() {
    // A write before the read could replace the stored record with defaults.
    co_await m_loaded.wait();
    try {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        co_await store.setString(preferenceKeys::kAppSettings, QString::fromStdString(state().toJson().dump()));
    } catch (...) {
        // Ignored: the change stays in memory and is lost at the next start.
    }
}

}  // namespace app
