#pragma once

#include "features/settings/screens/AboutTexts.hpp"
#include "features/settings/screens/PrivacyPolicyTexts.hpp"

#include <QWidget>

namespace app {

/// The privacy statement, pushed full-page from About; what it says follows what this
/// build sends.
class PrivacyPolicyScreen final : public QWidget {
    Q_OBJECT

public:
    explicit PrivacyPolicyScreen(const AboutInfo& about,
                                 const DataSharing& sharing = DataSharing::fromSettings(ServiceSettings::current()),
                                 QWidget* parent = nullptr);
};

}  // namespace app
