#pragma once

#include "features/settings/screens/AboutTexts.hpp"

#include <QWidget>

class QLabel;
class QPushButton;

namespace app {

class ProviderContainer;

/// The About page, pushed full-page from Settings: name, version, the update check, the
/// features, links to the web site, support mail, Feedback and the privacy policy.
class AboutScreen final : public QWidget {
    Q_OBJECT

public:
    explicit AboutScreen(ProviderContainer& container, AboutInfo about = AboutInfo::fromBuild(),
                         QWidget* parent = nullptr);

    /// "Loading..." until the version is read, then "1.2 (34)".
    QString versionText() const { return m_versionText; }

private:
    QWidget* buildIdentityCard();
    QWidget* buildFeaturesCard();
    QWidget* buildLinks();
    QWidget* buildTechnologyCard();
    void loadVersion();
    void checkForUpdates();
    void launchUrl(const QUrl& url);
    void sendFeedback();
    void openPrivacyPolicy();

    ProviderContainer& m_container;
    AboutInfo m_about;
    QString m_versionText;
    QLabel* m_versionChip = nullptr;
};

}  // namespace app
