#pragma once

#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"

#include <QTemporaryDir>

#include "support/Await.hpp"

#include <nlohmann/json.hpp>

namespace app::testing {

/// A preference store in a throw-away folder, with direct access to its file so that a
/// test can plant stored values or read back what was written.
class TemporaryPreferenceStore {
public:
    TemporaryPreferenceStore();

    QString folder() const { return m_dir.path(); }
    QString filePath() const;

    /// Writes the whole preference file, as an earlier run would have left it.
    void plant(const nlohmann::ordered_json& values) const;
    /// Writes raw bytes as the preference file.
    void plantRaw(const QByteArray& bytes) const;
    /// The preference file as it is now (an empty object when there is none).
    nlohmann::ordered_json stored() const;

    /// Makes `container` use a store on this file.
    void install(ProviderContainer& container) const;

private:
    QTemporaryDir m_dir;
};

}  // namespace app::testing
