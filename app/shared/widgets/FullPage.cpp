/*
 * Builds a page with a top bar (back button, then the title taking the spare width) over a content
 * widget that fills the rest. The back button and goBack() both emit backRequested() and then pop
 * the nearest enclosing Navigator, if there is one.
 */
#include "shared/widgets/FullPage.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Navigator.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

FullPage::FullPage(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content), m_back(new QToolButton(this)) {
    setObjectName(QStringLiteral("fullPage"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setProperty("variant", "icon");
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setIcon(Icons::icon(QStringLiteral("arrow_back"), IconStyle::filled, 22, QColor::fromRgba(AppTheme::kOnSurface)));
    m_back->setIconSize(QSize(22, 22));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &FullPage::goBack);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("fullPageTitle"));
    AppTheme::setTextStyle(titleLabel, TextStyle::titleLarge);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 16, 10);
    bar->setSpacing(8);
    bar->addWidget(m_back);
    bar->addWidget(titleLabel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    // The page takes ownership of `content`, and stretch 1 gives it all the height under the bar.
    content->setParent(this);
    layout->addWidget(content, 1);
}

void FullPage::goBack() {
    // The signal fires first, even when no navigator is found or the page is the only one on the
    // stack, so nothing is popped.
    emit backRequested();
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop();
    }
}

}  // namespace app
