#pragma once

#include "core/state/StateHolder.hpp"
#include "core/storage/StoredStateLoad.hpp"
#include "features/settings/models/AppSettings.hpp"

#include <qcoro/qcorotask.h>


namespace app {

class ProviderContainer;

/// Owns the settings. Starts with a fresh record and reads the stored one in the
/// background; changes made before that read has finished are applied on top of the
/// record as read. Every change is stored; failed reads and writes leave memory as it is.
class SettingsNotifier final : public StateHolder<AppSettings> {
public:
    explicit SettingsNotifier(ProviderContainer& container);

    void setQuality(int quality);
    void setPreset(CompressionPreset preset);
    void setOutputFolder(const QString& folder);
    void setAnalyticsEnabled(bool enabled);
    /// Replaces the whole record (the format bar passes the current one changed).
    void updateSettings(const AppSettings& settings);

    /// Completes once the stored record has been read (or found missing or unreadable):
    /// from then on the state reflects what was stored.
    QCoro::Task<void> loaded();
    bool isLoaded() const { return m_load.isLoaded(); }

private:
    using Change = StoredStateLoad<AppSettings>::Change;

    void change(Change change);
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> saveSettings();

    ProviderContainer& m_container;
    StoredStateLoad<AppSettings> m_load{*this};
};

}  // namespace app
