/*
 * Builds the fixed-width left column: a header with the logo and an elided name, a divider, and
 * one SidebarItem per kEntries row, each click forwarded as itemSelected with that item's index.
 * setSelectedIndex stores the index and marks only the item whose index equals it. paintEvent
 * fills the surface colour and draws a one-pixel outline down the right edge.
 */
#include "features/navigation/screens/AppSidebar.hpp"

#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/SidebarItem.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/ElidedLabel.hpp"
#include "shared/widgets/Logo.hpp"
#include "shared/widgets/TutorialKeys.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

struct Entry {
    const char* icon;
    const char* label;
};

// Indexed by the navIndex constants; the loop below creates the items in this order, so item i is
// entry i.
constexpr Entry kEntries[navIndex::kCount] = {
    {"home", "Compress"}, {"folder_special", "Watch"}, {"history", "History"},
    {"feedback", "Feedback"}, {"settings", "Settings"},
};

}  // namespace

AppSidebar::AppSidebar(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appSidebar"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);

    auto* logo = new Logo(32, this);
    auto* name = new ElidedLabel(QStringLiteral("Sablefin"), this);
    name->setObjectName(QStringLiteral("sidebarTitle"));
    AppTheme::setTextStyle(name, TextStyle::titleLarge);
    QFont nameFont = AppTheme::font(TextStyle::titleLarge);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    // The bold weight is set on the font and again in a style sheet, so the style-sheet rules
    // applied to "sidebarTitle" do not thin it.
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 22, 16, 18);
    header->setSpacing(10);
    header->addWidget(logo);
    header->addWidget(name, 1);

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(AppTheme::kOutline).name()));

    auto* layout = new QVBoxLayout(this);
    // The right margin of 1 keeps every child off the last column of pixels, where paintEvent
    // draws the outline.
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(divider);
    layout->addSpacing(12);

    auto* entries = new QVBoxLayout;
    entries->setContentsMargins(12, 0, 12, 0);
    entries->setSpacing(4);
    for (int index = 0; index < navIndex::kCount; ++index) {
        auto* item = new SidebarItem(index, QString::fromLatin1(kEntries[index].icon),
                                     QString::fromLatin1(kEntries[index].label), this);
        connect(item, &SidebarItem::clicked, this, &AppSidebar::itemSelected);
        entries->addWidget(item);
        m_items.push_back(item);
    }
    layout->addLayout(entries);
    layout->addStretch(1);

    // The Watch item becomes the tutorial's anchor for the watch-folders step.
    container.get(tutorialKeysProvider).watchFoldersNavKey.attach(m_items[navIndex::kWatch]);
}

void AppSidebar::setSelectedIndex(int index) {
    // An out-of-range value is stored as given and simply matches no item, so none is highlighted.
    m_selectedIndex = index;
    for (SidebarItem* item : m_items) {
        item->setSelected(item->index() == index);
    }
}

SidebarItem* AppSidebar::item(int index) const {
    // Returns null for any index outside the created items instead of indexing out of range.
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index] : nullptr;
}

void AppSidebar::paintEvent(QPaintEvent*) {
    // Each paint fills the whole widget, whatever region the event asks for.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppTheme::kSurface));
    painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(AppTheme::kOutline));
}

}  // namespace app
