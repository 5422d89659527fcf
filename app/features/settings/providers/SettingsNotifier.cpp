/*
 * Keeps the settings record in memory and in the preference store. Every setter turns its argument
 * into a change function. change() passes that function to m_load together with the current state,
 * sets the result as the new state and then launches a save. loadSettings reads and parses the
 * stored text through the same m_load, and saveSettings waits on it before writing.
 */
#include "features/settings/providers/SettingsNotifier.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/settings/providers/SettingsProviders.hpp"

namespace app {
namespace {

// The fields in which `to` differs from `from`, as a change that can be replayed on
// another record.
std::function<AppSettings(const AppSettings&)> difference(const AppSettings& from, const AppSettings& to) {
    // Fields are compared when the change is replayed, not when it is captured. With from quality
    // 70, to quality 60 and a base of 85, the result is 60, while an unchanged field such as
    // preset takes the base's value.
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
    // Passing a difference rather than the record itself means that, when the change is applied to
    // another record, fields the caller did not change keep that record's values.
    change(difference(state(), settings));
}

void SettingsNotifier::change(Change change) {
    setState(m_load.change(state(), std::move(change)));
    // Each change launches its own save; saves are not merged or cancelled.
    launch(saveSettings());
}

QCoro::Task<void> SettingsNotifier::loaded() {
    co_await m_load.loaded();
}

QCoro::Task<void> SettingsNotifier::loadSettings() {
    auto read = [this]() -> QCoro::Task<std::optional<AppSettings>> {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        const std::optional<QString> text = co_await store.getString(preferenceKeys::kAppSettings);
        if (!text) {
            co_return std::nullopt;
        }
        // Unreadable text throws: the record in memory stays as it is.
        co_return AppSettings::fromJson(nlohmann::ordered_json::parse(text->toStdString()));
    };
    auto settle = [this](AppSettings stored) { setState(std::move(stored)); };
    co_await m_load.run(std::move(read), std::move(settle));
}

QCoro::Task<void> SettingsNotifier::saveSettings() {
    // state() is read after this wait, so a save writes the record as it stands at that moment,
    // not as it was at the time of the change.
    co_await m_load.afterLoad();
    try {
        PreferenceStore& store = m_container.get(preferenceStoreProvider);
        co_await store.setString(preferenceKeys::kAppSettings, QString::fromStdString(state().toJson().dump()));
    } catch (...) {
        // Ignored: the change stays in memory and is lost at the next start.
    }
}

}  // namespace app
