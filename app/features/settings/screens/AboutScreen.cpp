/*
 * Builds the About page and wires its buttons to app services. The constructor stacks four
 * sections in a scrolling column: identity, features, links and technology. It then starts reading
 * the package version in the background. The version chip first shows the loading text held in
 * m_versionText and is updated when the read finishes. The buttons check for updates, open links
 * through the URL opener, switch navigation to the feedback page or push the privacy policy, and
 * each one takes its service from the container when used.
 */
#include "features/settings/screens/AboutScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/UpdateService.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/settings/screens/FeatureTile.hpp"
#include "features/settings/screens/LinkRow.hpp"
#include "features/settings/screens/PrivacyPolicyScreen.hpp"
#include "features/settings/screens/TileFlowLayout.hpp"
#include "features/settings/screens/UpdateDialogs.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/ScrollPage.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Logo.hpp"
#include "shared/widgets/Navigator.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kColumnWidth = 700;

}  // namespace

AboutScreen::AboutScreen(ProviderContainer& container, AboutInfo about, QWidget* parent)
    : QWidget(parent), m_container(container), m_about(std::move(about)),
      m_versionText(QString::fromLatin1(abouttexts::kLoadingVersion)) {
    setObjectName("aboutScreen");
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(this);
    columnWidget->setObjectName("aboutColumn");
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // The scroll page is built around the column first, and the column is filled afterwards; the
    // sections appear in the order they are added below.
    outer->addWidget(makeScrollPage(QStringLiteral("aboutScroll"), columnWidget, kColumnWidth, this));

    column->addWidget(buildIdentityCard());
    column->addWidget(buildFeaturesCard());
    column->addWidget(buildLinks());
    column->addWidget(buildTechnologyCard());
    column->addStretch(1);

    // The updater presents its results over this page's window.
    container.get(updateDialogsProvider);
    // Called only after the sections exist, because the version task writes to m_versionChip.
    loadVersion();
}

QWidget* AboutScreen::buildIdentityCard() {
    auto* card = new Card(this);
    card->setObjectName("identityCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(10);
    auto* logoFrame = new QFrame(card);
    logoFrame->setProperty("variant", "logoFrame");
    logoFrame->setFixedSize(104, 104);
    auto* logoLayout = new QHBoxLayout(logoFrame);
    logoLayout->setContentsMargins(12, 12, 12, 12);
    // The 80 px logo sits centred in the 104 px frame, with 12 px margins on each side (12 + 80 +
    // 12).
    logoLayout->addWidget(new Logo(80, logoFrame), 0, Qt::AlignCenter);
    column->addWidget(logoFrame, 0, Qt::AlignHCenter);
    auto* name = AppTheme::styledLabel(QStringLiteral("Sablefin"), TextStyle::displayLarge, card, "aboutName");
    name->setProperty("variant", "heroTitle");
    column->addWidget(name, 0, Qt::AlignHCenter);
    auto* tagline = AppTheme::styledLabel(QStringLiteral("Professional image compression for desktop"), TextStyle::bodyMedium, card,
                                "aboutTagline");
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    // m_versionChip is kept so the version task can replace its text later.
    m_versionChip = new QLabel(abouttexts::versionChipText(m_versionText), card);
    m_versionChip->setObjectName("versionChip");
    m_versionChip->setProperty("variant", "chip");
    column->addWidget(m_versionChip, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* check = new QPushButton(QStringLiteral("Check for Updates"), card);
    check->setObjectName("checkUpdatesButton");
    check->setProperty("variant", "filled");
    check->setIcon(Icons::icon(QStringLiteral("refresh"), IconStyle::filled, 18, Qt::white));
    check->setCursor(Qt::PointingHandCursor);
    connect(check, &QPushButton::clicked, this, &AboutScreen::checkForUpdates);
    column->addWidget(check, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* copyright = AppTheme::styledLabel(m_about.copyrightLine, TextStyle::labelMedium, card, "copyrightLine");
    column->addWidget(copyright, 0, Qt::AlignHCenter);
    return card;
}

QWidget* AboutScreen::buildFeaturesCard() {
    auto* card = new Card(this);
    card->setObjectName("featuresCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);
    column->addWidget(AppTheme::styledLabel(QStringLiteral("Why Sablefin?"), TextStyle::titleLarge, card));
    auto* tiles = new QWidget(card);
    tiles->setObjectName("featureTiles");
    auto* flow = new TileFlowLayout(tiles);
    // Three of the texts are fixed, while the speed text comes from m_about.
    const struct {
        const char* icon;
        const char* title;
        QString text;
    } features[] = {
        {"bolt", "Lightning Fast", m_about.speedFeatureText},
        {"shield", "Privacy Focused", QStringLiteral("100% local processing, no cloud uploads")},
        {"high_quality", "Quality First", QStringLiteral("Smart algorithms preserve image quality")},
        {"devices", "Cross-Platform", QStringLiteral("Works on macOS, Windows, and Linux")},
    };
    for (const auto& feature : features) {
        auto* tile = new FeatureTile(QString::fromLatin1(feature.icon), QString::fromUtf8(feature.title), feature.text, tiles);
        tile->setObjectName("featureTile");
        flow->addWidget(tile);
    }
    // Height-for-width lets the card's layout ask for a height that depends on the available
    // width, which tiles that wrap onto more rows need.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    tiles->setSizePolicy(policy);
    column->addWidget(tiles);
    return card;
}

QWidget* AboutScreen::buildLinks() {
    auto* box = new QWidget(this);
    box->setObjectName("aboutLinks");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(AppTheme::styledLabel(QStringLiteral("Links & Support"), TextStyle::titleLarge, box));
    auto* card = new Card(box);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(12);
    // addRow takes the slot as a generic callable. Connecting with this as the context ties each
    // row's click to the page's lifetime.
    const auto addRow = [&](const char* name, const char* icon, const QString& title, const QString& subtitle,
                            auto action) {
        auto* row = new LinkRow(QString::fromLatin1(icon), title, subtitle, card);
        row->setObjectName(name);
        connect(row, &LinkRow::clicked, this, action);
        rows->addWidget(row);
    };
    addRow("websiteLink", "language", QStringLiteral("Visit Website"), m_about.websiteHost(),
           [this] { launchUrl(m_about.websiteUrl); });
    addRow("supportLink", "mail", QStringLiteral("Contact Support"), m_about.supportEmail,
           [this] { launchUrl(m_about.supportMailUrl()); });
    addRow("feedbackLink", "feedback", QStringLiteral("Send Feedback"), QStringLiteral("Share your thoughts"),
           [this] { sendFeedback(); });
    addRow("privacyLink", "privacy_tip", QStringLiteral("Privacy Policy"), QStringLiteral("How we handle your data"),
           [this] { openPrivacyPolicy(); });
    column->addWidget(card);
    return box;
}

QWidget* AboutScreen::buildTechnologyCard() {
    auto* card = new Card(this);
    card->setObjectName("technologyCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(8);
    column->addWidget(AppTheme::styledLabel(QStringLiteral("Technology"), TextStyle::titleLarge, card));
    auto* technology = AppTheme::styledLabel(m_about.technologyLine, TextStyle::bodyMedium, card, "technologyLine");
    technology->setWordWrap(true);
    column->addWidget(technology);
    column->addWidget(AppTheme::styledLabel(m_about.creditLine, TextStyle::labelMedium, card, "creditLine"));
    return card;
}

void AboutScreen::loadVersion() {
    // The coroutine holds its own shared_ptr, so the PackageInfo stays alive for the whole read.
    std::shared_ptr<embedding::PackageInfo> info = m_container.get(packageInfoProvider).shared();
    // Values are passed as lambda parameters rather than captured. A coroutine lambda's captures
    // live in the temporary lambda object, which is destroyed right after this call, while
    // parameters are copied into the coroutine frame.
    launch([](std::shared_ptr<embedding::PackageInfo> held, QPointer<AboutScreen> page) -> QCoro::Task<void> {
        // The page is built first with "Loading..."; the version arrives after.
        co_await yieldToEventLoop(page.data());
        try {
            const embedding::PackageVersion version = co_await held->read();
            // Dropped when the page was closed meanwhile.
            if (page) {
                page->m_versionText = abouttexts::versionText(version.version, version.buildNumber);
                page->m_versionChip->setText(abouttexts::versionChipText(page->m_versionText));
            }
        } catch (...) {
            // Unreadable: the chip keeps "Loading...".
        }
    }(info, QPointer<AboutScreen>(this)));
}

void AboutScreen::checkForUpdates() {
    // The dialogs are pointed at the page's current window on every click, so results appear over
    // whichever window holds the page.
    m_container.get(updateDialogsProvider).setHost(window());
    // Each click its own check; the button stays enabled meanwhile.
    launch(UpdateService::checkForUpdates());
}

void AboutScreen::launchUrl(const QUrl& url) {
    std::shared_ptr<embedding::UrlOpener> opener = m_container.get(urlOpenerProvider).shared();
    launch([](std::shared_ptr<embedding::UrlOpener> held, QUrl link) -> QCoro::Task<void> {
        // An invalid URL is skipped silently, and a URL the opener reports it cannot launch is
        // ignored in the same way.
        if (!link.isValid()) {
            co_return;
        }
        if (co_await held->canLaunch(link)) {
            co_await held->launch(link);
        }
    }(opener, url));
}

void AboutScreen::sendFeedback() {
    // Selecting the feedback index before popping this page leaves the user on the page below with
    // feedback selected. Without a navigator, only the index changes.
    m_container.get(selectedNavIndexProvider).setState(navIndex::kFeedback);
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop();
    }
}

void AboutScreen::openPrivacyPolicy() {
    if (Navigator* navigator = Navigator::of(this)) {
        // Nothing is pushed when the page is not inside a navigator.
        navigator->push(new FullPage(QStringLiteral("Privacy Policy"), new PrivacyPolicyScreen(m_about)));
    }
}

}  // namespace app
