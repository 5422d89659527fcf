/*
 * Builds the watch-folders page: a title, a start-on-login card with a switch, a stacked area that
 * shows either an empty notice or a scrolling list of rows, and an add button. It listens to the
 * watcher provider and re-renders on each new state, reusing row widgets by position. User actions
 * go straight to the notifier; picking a folder and editing settings run as coroutines that check
 * the screen is still alive after their await before handing the result to the notifier.
 */
#include "features/watcher/screens/WatchFoldersScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/state/ProviderContainer.hpp"
#include "features/watcher/providers/WatcherProviders.hpp"
#include "features/watcher/screens/FolderSettingsDialog.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "features/watcher/screens/WatchedFolderRow.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {
namespace {

// These indices must match the order of the insertWidget calls for the empty page and the scroll
// list.
constexpr int kEmptyPage = 0;
constexpr int kListPage = 1;
constexpr QRgb kPaleGrey = 0xFFBDBDBD;

}  // namespace

WatchFoldersScreen::WatchFoldersScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_notifier(container.get(watcherProvider)) {
    setObjectName(QStringLiteral("watchFoldersScreen"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Watch Folders"), this);
    title->setObjectName(QStringLiteral("watchFoldersTitle"));
    AppTheme::setTextStyle(title, TextStyle::displayLarge);
    auto* subtitle = new QLabel(QStringLiteral("Automatically compress images added to these folders."), this);
    AppTheme::setTextStyle(subtitle, TextStyle::bodyMedium);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(subtitle);
    layout->addSpacing(24);

    auto* autoStartBox = new Card(this);
    autoStartBox->setObjectName(QStringLiteral("startOnLoginBox"));
    auto* autoStartRow = new QHBoxLayout(autoStartBox);
    autoStartRow->setContentsMargins(16, 14, 16, 14);
    autoStartRow->setSpacing(14);
    autoStartRow->addWidget(Icons::label(QStringLiteral("rocket_launch"), IconStyle::outlined, 26,
                                         QColor::fromRgba(AppTheme::kPrimary), autoStartBox));
    auto* autoStartTexts = new QVBoxLayout;
    autoStartTexts->setSpacing(2);
    auto* autoStartTitle = new QLabel(QStringLiteral("Start on Login"), autoStartBox);
    AppTheme::setTextStyle(autoStartTitle, TextStyle::titleMedium);
    auto* autoStartHint = new QLabel(QStringLiteral("Automatically start watching in background"), autoStartBox);
    AppTheme::setTextStyle(autoStartHint, TextStyle::bodyMedium);
    autoStartTexts->addWidget(autoStartTitle);
    autoStartTexts->addWidget(autoStartHint);
    autoStartRow->addLayout(autoStartTexts, 1);
    m_autoStart = new ToggleSwitch(autoStartBox);
    m_autoStart->setObjectName(QStringLiteral("startOnLoginSwitch"));
    autoStartRow->addWidget(m_autoStart);
    layout->addWidget(autoStartBox);
    layout->addSpacing(24);

    m_folderArea = new QStackedWidget(this);
    m_folderArea->setObjectName(QStringLiteral("folderArea"));
    auto* empty = new QWidget(m_folderArea);
    empty->setObjectName(QStringLiteral("noWatchedFolders"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(
        Icons::label(QStringLiteral("folder_open"), IconStyle::outlined, 72, QColor::fromRgba(kPaleGrey), empty), 0,
        Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("No watched folders"), empty);
    emptyText->setObjectName(QStringLiteral("noWatchedFoldersText"));
    AppTheme::setTextStyle(emptyText, TextStyle::bodyLarge);
    emptyText->setProperty("variant", "muted");
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_folderArea->insertWidget(kEmptyPage, empty);

    auto* scroll = new QScrollArea(m_folderArea);
    scroll->setObjectName(QStringLiteral("watchedFolderList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setProperty("variant", "page");
    // The layout ends in a stretch, so rows are inserted before it and stay packed at the top.
    m_rows = new QVBoxLayout(m_list);
    // Room for the rows' shadows.
    m_rows->setContentsMargins(2, 2, 2, 2);
    m_rows->setSpacing(8);
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    m_folderArea->insertWidget(kListPage, scroll);
    layout->addWidget(m_folderArea, 1);
    layout->addSpacing(16);

    m_add = new QPushButton(QStringLiteral("Add Folder to Watch"), this);
    m_add->setObjectName(QStringLiteral("addFolderButton"));
    m_add->setProperty("variant", "filled");
    m_add->setIcon(Icons::icon(QStringLiteral("add"), IconStyle::filled, 20, Qt::white));
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_add);

    // Only user changes reach the notifier, because render blocks this switch's signals while it
    // sets the stored value.
    connect(m_autoStart, &ToggleSwitch::toggled, this, [this](bool on) { m_notifier.toggleAutoStart(on); });
    connect(m_add, &QPushButton::clicked, this, [this] { launch(addFolder()); });
    // Later states arrive through the listener; the initial render below shows the state the
    // notifier already holds.
    container.listen(watcherProvider, this, [this](const WatchedFoldersState& state) { render(state); });
    render(m_notifier.state());
}

void WatchFoldersScreen::render(const WatchedFoldersState& state) {
    // Without the blocker, setChecked would emit toggled and send the rendered value back to
    // toggleAutoStart as if the user had flipped it.
    const QSignalBlocker blockSwitch(m_autoStart);
    m_autoStart->setChecked(state.isAutoStartEnabled);
    // An empty folder list shows the empty page; any folder switches to the list page.
    m_folderArea->setCurrentIndex(state.folders.isEmpty() ? kEmptyPage : kListPage);

    // Rows are kept and re-shown in place: progress updates arrive often, and a row
    // made anew would lose the pointer's hover and the keyboard focus.
    const auto count = static_cast<std::size_t>(state.folders.size());
    while (m_rowWidgets.size() > count) {
        // Its own button may be what asked for this change: delete it once that is over.
        WatchedFolderRow* row = m_rowWidgets.back();
        m_rowWidgets.pop_back();
        row->hide();
        // Detaching takes the row out of the list and its layout at once, so the list shrinks now
        // while deletion waits for the event loop.
        row->setParent(nullptr);
        row->deleteLater();
    }
    // Rows are matched to folders by position: with 3 rows and 2 folders, the last row is removed
    // and the first two re-render folders 0 and 1; with 1 row and 3 folders, two rows are added.
    while (m_rowWidgets.size() < count) {
        auto* row = new WatchedFolderRow(m_list);
        connect(row, &WatchedFolderRow::settingsRequested, this,
                [this](const WatchedFolder& folder) { launch(showSettingsDialog(folder)); });
        connect(row, &WatchedFolderRow::toggleRequested, this,
                [this](const QString& id) { m_notifier.toggleFolder(id); });
        connect(row, &WatchedFolderRow::removeRequested, this,
                [this](const QString& id) { m_notifier.removeFolder(id); });
        // Inserting at the current row count places the new row after the existing rows and before
        // the trailing stretch.
        m_rows->insertWidget(static_cast<int>(m_rowWidgets.size()), row);
        m_rowWidgets.push_back(row);
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_rowWidgets[i]->render(state.folders.at(static_cast<qsizetype>(i)));
    }
}

// The notifier reference and the picker are copied into locals before the await, so after it
// nothing is reached through this except the QPointer check; a cancelled pick returns nullopt and
// changes nothing.
QCoro::Task<void> WatchFoldersScreen::addFolder() {
    const QPointer<WatchFoldersScreen> alive(this);
    WatchedFoldersNotifier& notifier = m_notifier;
    const std::shared_ptr<embedding::FilePicker> picker = m_container.get(filePickerProvider).shared();
    const std::optional<QString> path = co_await picker->pickFolder(this);
    if (!alive || !path) {
        co_return;
    }
    notifier.addFolder(*path);
}

// The folder is taken by value so it lives in the coroutine frame across the dialog's await; the
// update is keyed by the id the folder had when the dialog opened.
QCoro::Task<void> WatchFoldersScreen::showSettingsDialog(WatchedFolder folder) {
    const QPointer<WatchFoldersScreen> alive(this);
    WatchedFoldersNotifier& notifier = m_notifier;
    const std::shared_ptr<embedding::FilePicker> picker = m_container.get(filePickerProvider).shared();
    const std::optional<WatchedFolder> saved = co_await FolderSettingsDialog::edit(this, folder, picker);
    if (!alive || !saved) {
        co_return;
    }
    notifier.updateFolderSettings(folder.id(), *saved);
}

}  // namespace app
