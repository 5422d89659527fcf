/*
 * Runs the first-start walkthrough: one page per onboarding slide in a PageView, inside a card
 * that resizeEvent centres by hand. The pager's continuous positionChanged drives the
 * PageIndicator, while pageChanged, sent when a move settles, updates m_currentPage and the main
 * button's label. Next animates one page on, or on the last page starts completeOnboarding, as
 * Skip does. That stores the seen flag, then replaces this screen with the main layout through the
 * navigator.
 */
#include "features/onboarding/screens/OnboardingScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceKeys.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "features/navigation/screens/MainAppLayout.hpp"
#include "features/onboarding/screens/OnboardingSlide.hpp"
#include "features/onboarding/screens/PageIndicator.hpp"
#include "features/onboarding/screens/PageView.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/Navigator.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The tinted circle behind a slide's icon.
class IconDisc : public QWidget {
public:
    IconDisc(const QString& icon, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(160, 160);
        auto* label = Icons::label(icon, IconStyle::outlined, 80, color, this);
        label->setObjectName(QStringLiteral("slideIcon"));
        // Centres the icon in the fixed 160 × 160 disc by hand, since the disc has no layout.
        label->move((width() - label->width()) / 2, (height() - label->height()) / 2);
    }

protected:
    // Fills the whole disc with the slide colour at 10% opacity behind the full-colour icon.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        tint.setAlphaF(0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Builds one slide's page with no parent; addPage gives it one. The index only goes into the
// object name, e.g. "slide1".
QWidget* buildSlide(const OnboardingSlide& slide, int index) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("slide%1").arg(index));
    auto* disc = new IconDisc(slide.icon, slide.color, page);
    auto* title = new QLabel(slide.title, page);
    title->setObjectName(QStringLiteral("slideTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 700; color: %1;")
                             .arg(QColor::fromRgba(AppTheme::kOnSurface).name()));
    auto* description = new QLabel(slide.description, page);
    description->setObjectName(QStringLiteral("slideDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setStyleSheet(
        QStringLiteral("font-size: 15px; color: %1;").arg(QColor::fromRgba(AppTheme::kMuted).name()));

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(96, 8, 96, 8);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(disc, 0, Qt::AlignHCenter);
    layout->addSpacing(36);
    layout->addWidget(title);
    layout->addSpacing(14);
    layout->addWidget(description);
    layout->addStretch(1);
    return page;
}

}  // namespace

OnboardingScreen::OnboardingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_pager(new PageView), m_indicator(nullptr),
      m_skip(new QPushButton(QStringLiteral("Skip"))), m_next(new QPushButton) {
    setObjectName(QStringLiteral("onboardingScreen"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    const QList<OnboardingSlide> slides = onboardingSlides();
    for (int i = 0; i < slides.size(); ++i) {
        m_pager->addPage(buildSlide(slides[i], i));
    }
    // One indicator dot per slide, the same count as the pager's pages.
    m_indicator = new PageIndicator(static_cast<int>(slides.size()));

    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("onboardingCard"));
    // The card is not put into a layout of this screen; resizeEvent sets its geometry.
    m_card = card;

    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_skip->setProperty("variant", "text");
    m_skip->setCursor(Qt::PointingHandCursor);
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_next->setProperty("variant", "filled");
    m_next->setCursor(Qt::PointingHandCursor);

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_skip);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_indicator, 0, Qt::AlignVCenter);
    bottom->addStretch();
    bottom->addWidget(m_next);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 16, 32, 28);
    cardLayout->setSpacing(0);
    cardLayout->addLayout(top);
    // The pager was made without a parent and is moved into the card before it enters the card's
    // layout.
    m_pager->setParent(card);
    cardLayout->addWidget(m_pager, 1);
    cardLayout->addLayout(bottom);
    bottom->setContentsMargins(8, 0, 0, 0);


    // The position changes on each animation and drag step, so the dots move with the pages.
    connect(m_pager, &PageView::positionChanged, m_indicator, &PageIndicator::setPosition);
    // pageChanged fires only when a move settles on a new page, so the button label changes once
    // per page.
    connect(m_pager, &PageView::pageChanged, this, [this](int page) {
        m_currentPage = page;
        render();
    });
    connect(m_skip, &QPushButton::clicked, this, [this] { launch(completeOnboarding()); });
    connect(m_next, &QPushButton::clicked, this, &OnboardingScreen::next);
    render();
}

void OnboardingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centred, at most 800 × 600, with a margin on small windows.
    const QSize size(qMin(kCardMaximum.width(), width() - 2 * kMargin), qMin(kCardMaximum.height(), height() - 2 * kMargin));
    // E.g. a 1000 × 500 window gives 800 × min(600, 420) = 800 × 420 at (100, 40).
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

QString OnboardingScreen::nextLabel(int page, int count) {
    // E.g. with 3 pages, page 2 gives "Get Started" and pages 0 and 1 give "Next".
    return page == count - 1 ? QStringLiteral("Get Started") : QStringLiteral("Next");
}

void OnboardingScreen::render() {
    m_next->setText(nextLabel(m_currentPage, m_pager->count()));
}

void OnboardingScreen::next() {
    if (m_currentPage == m_pager->count() - 1) {
        launch(completeOnboarding());
    } else {
        m_pager->animateToPage(m_currentPage + 1);
    }
}

QCoro::Task<void> OnboardingScreen::completeOnboarding() {
    // The screen may be deleted while the preference write is awaited; self turns null then, and
    // container is held locally so no code after the await reads a member.
    QPointer<OnboardingScreen> self = this;
    ProviderContainer& container = m_container;
    co_await container.get(preferenceStoreProvider).setBool(QString(preferenceKeys::kHasSeenOnboarding), true);
    if (!self) {
        co_return;
    }
    if (Navigator* navigator = Navigator::of(self)) {
        // The new layout goes to the navigator without a parent; when Navigator::of gives null,
        // nothing changes.
        navigator->replaceWithFade(new MainAppLayout(container));
    }
}

}  // namespace app
