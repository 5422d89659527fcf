/*
 * Turns the build's settings into the About page's values: AboutInfo::fromBuild copies the
 * build-time UTF-8 strings into Qt types once, and the abouttexts helpers format the version, the
 * version chip and the feature-tile width from their arguments alone, keeping no state between
 * calls.
 */
#include "features/settings/screens/AboutTexts.hpp"

#include "features/settings/screens/AboutBuildSettings.hpp"

namespace app {

AboutInfo AboutInfo::fromBuild() {
    return AboutInfo{
        .websiteUrl = QUrl(QString::fromUtf8(buildsettings::kWebsiteUrl)),
        .supportEmail = QString::fromUtf8(buildsettings::kSupportEmail),
        .copyrightLine = QString::fromUtf8(buildsettings::kCopyrightLine),
        .creditLine = QString::fromUtf8(buildsettings::kCreditLine),
        .technologyLine = QString::fromUtf8(buildsettings::kTechnologyLine),
        .speedFeatureText = QString::fromUtf8(buildsettings::kSpeedFeatureText),
    };
}

namespace abouttexts {

QString versionText(const QString& version, const QString& buildNumber) {
    return QStringLiteral("%1 (%2)").arg(version, buildNumber);
}

QString versionChipText(const QString& versionText) {
    return QStringLiteral("v") + versionText;
}

// Above 500 the width is split into two tiles with one spacing between them: 616 gives (616 - 16)
// / 2 = 300. Exactly 500, or less, keeps a single full-width tile.
int featureTileWidth(int availableWidth) {
    if (availableWidth > kFeatureTwoColumnsAbove) {
        return (availableWidth - kFeatureTileSpacing) / 2;
    }
    return availableWidth;
}

}  // namespace abouttexts
}  // namespace app
