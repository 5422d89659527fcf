#pragma once

#include "core/services/ServiceSettings.hpp"
#include "features/settings/screens/AboutTexts.hpp"

#include <QList>
#include <QString>

namespace app {

/// Which outside services this build talks to. A service whose address is empty is off
/// and sends nothing; the privacy texts describe exactly what is on.
struct DataSharing {
    bool usageEvents = false;
    bool crashReports = false;
    /// Crash reports carry the user name (and the server may keep the address).
    bool crashReportsIdentifyUser = false;
    bool feedback = false;
    bool updateCheck = false;

    static DataSharing fromSettings(const ServiceSettings& settings);
    bool sendsAnything() const { return usageEvents || crashReports || feedback || updateCheck; }
};

struct PrivacyBlock {
    enum class Kind { section, bullet };
    Kind kind = Kind::section;
    QString title;
    QString body;

    bool operator==(const PrivacyBlock&) const = default;
};

namespace privacytexts {

inline constexpr const char* kLastUpdated = "Last updated: February 2, 2026";
inline constexpr const char* kClosingText = "Your privacy matters. All image processing happens locally on your device.";

/// The policy's sections and bullets in their order, true for what `sharing` says this
/// build sends.
QList<PrivacyBlock> policy(const DataSharing& sharing, const AboutInfo& about);

/// The settings' analytics card text.
QString analyticsCardText(const DataSharing& sharing);

}  // namespace privacytexts
}  // namespace app
