#pragma once

#include <QString>
#include <QUrl>

namespace app {

/// What the build says about the maker, for the About and privacy pages.
struct AboutInfo {
    QUrl websiteUrl;
    QString supportEmail;
    QString copyrightLine;
    QString creditLine;
    QString technologyLine;
    QString speedFeatureText;

    /// The host name shown under "Visit Website".
    QString websiteHost() const { return websiteUrl.host(); }
    /// The support address as a mailto: link.
    QUrl supportMailUrl() const { return QUrl(QStringLiteral("mailto:") + supportEmail); }

    static AboutInfo fromBuild();
};

namespace abouttexts {

/// The version text before the version is known.
inline constexpr const char* kLoadingVersion = "Loading...";

/// "1.2 (34)".
QString versionText(const QString& version, const QString& buildNumber);
/// "v" and the version text run together: "vLoading...", "v1.2 (34)".
QString versionChipText(const QString& versionText);

/// Feature tiles: two a row, 16 apart, when more than 500 units are available inside the
/// card; otherwise one a row, full width.
inline constexpr int kFeatureTileSpacing = 16;
inline constexpr int kFeatureTwoColumnsAbove = 500;
int featureTileWidth(int availableWidth);

}  // namespace abouttexts
}  // namespace app
