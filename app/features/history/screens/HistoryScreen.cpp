/*
 * Builds the History page: a title, a row of three statistic cards, and a stacked body that
 * switches between an empty state and a card holding a list view backed by HistoryListModel and
 * drawn by HistoryItemDelegate. The constructor listens to the history holder and three statistic
 * providers, and any change re-reads all four into a State and passes it to render. render fills
 * the cards and the count, picks the page, and hands the model new rows only when the entries
 * really differ. "Clear History" asks for confirmation in a coroutine before clearing the holder,
 * and the delegate's reveal requests go to the file revealer, whose errors are only logged.
 */
#include "features/history/screens/HistoryScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/util/Numbers.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/history/screens/FileRevealer.hpp"
#include "features/history/screens/HistoryItemDelegate.hpp"
#include "features/history/screens/HistoryListModel.hpp"
#include "features/history/screens/HistoryStatCard.hpp"
#include "features/history/screens/HistoryTexts.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/ConfirmDialog.hpp"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kOrange = 0xFFFF9800;

}  // namespace

// The container is held by reference and read again on every change, so it must outlive the
// screen.
HistoryScreen::HistoryScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName("historyScreen");
    setProperty("variant", "page");
    // A plain QWidget paints its style-sheet background only with this attribute, so the "page"
    // variant would otherwise show nothing.
    setAttribute(Qt::WA_StyledBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(0);
    column->addWidget(AppTheme::styledLabel(QStringLiteral("Compression History"), TextStyle::displayLarge, this, "historyTitle"));
    column->addSpacing(4);
    column->addWidget(AppTheme::styledLabel(QStringLiteral("View all your compressed images and stats"),
                                            TextStyle::bodyMedium, this, "historySubtitle"));
    column->addSpacing(24);

    m_stats = new QWidget(this);
    m_stats->setObjectName("historyStats");
    auto* statsRow = new QHBoxLayout(m_stats);
    statsRow->setContentsMargins(0, 0, 0, 24);
    statsRow->setSpacing(16);
    m_totalCard = new HistoryStatCard(QColor::fromRgba(kBlue), QStringLiteral("photo_library"),
                                      QStringLiteral("Total Compressed"), m_stats);
    m_totalCard->setObjectName("totalCompressedCard");
    m_savedCard = new HistoryStatCard(QColor::fromRgba(kGreen), QStringLiteral("storage"), QStringLiteral("Space Saved"),
                                      m_stats);
    m_savedCard->setObjectName("spaceSavedCard");
    m_averageCard = new HistoryStatCard(QColor::fromRgba(kOrange), QStringLiteral("trending_down"),
                                        QStringLiteral("Avg Savings"), m_stats);
    m_averageCard->setObjectName("avgSavingsCard");
    // Equal stretch factors give the three cards equal shares of the row's width.
    for (HistoryStatCard* card : {m_totalCard, m_savedCard, m_averageCard}) {
        statsRow->addWidget(card, 1);
    }
    column->addWidget(m_stats);

    // Two pages, the empty state and the list panel; render alone chooses which one is current.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // Empty state.
    m_emptyState = new QWidget(m_body);
    m_emptyState->setObjectName("historyEmptyState");
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->addStretch(1);
    QColor faded = QColor::fromRgba(AppTheme::kMuted);
    // Alpha 90 out of 255, so the large icon stays well behind the texts below it.
    faded.setAlpha(90);
    empty->addWidget(Icons::label(QStringLiteral("history"), IconStyle::outlined, 80, faded, m_emptyState), 0,
                     Qt::AlignHCenter);
    empty->addSpacing(16);
    empty->addWidget(AppTheme::styledLabel(QStringLiteral("No compression history yet"), TextStyle::titleLarge,
                                           m_emptyState, "emptyTitle"),
                     0, Qt::AlignHCenter);
    empty->addSpacing(6);
    empty->addWidget(AppTheme::styledLabel(QStringLiteral("Compress some images to see them here"),
                                           TextStyle::bodyMedium, m_emptyState, "emptySubtitle"),
                     0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_emptyState);

    // List panel.
    auto* panel = new Card(m_body);
    m_listPanel = panel;
    m_listPanel->setObjectName("historyListPanel");
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 12, 20, 12);
    panelColumn->setSpacing(0);
    auto* header = new QHBoxLayout;
    // Starts empty; render writes the count on the first call.
    m_count = AppTheme::styledLabel(QString(), TextStyle::titleMedium, panel, "historyCount");
    header->addWidget(m_count);
    header->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear History"), panel);
    m_clear->setObjectName("clearHistoryButton");
    m_clear->setProperty("variant", "text");
    m_clear->setIcon(Icons::icon(QStringLiteral("delete_outline"), IconStyle::filled, 18, QColor::fromRgba(AppTheme::kDanger)));
    m_clear->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_clear);
    panelColumn->addLayout(header);
    panelColumn->addSpacing(8);
    auto* divider = new QFrame(panel);
    divider->setProperty("variant", "divider");
    divider->setFixedHeight(1);
    panelColumn->addWidget(divider);
    panelColumn->addSpacing(12);

    // The model gets the shared thumbnail cache, so previews decoded earlier are kept across
    // rebuilds of the screen.
    m_model = new HistoryListModel(&container.get(historyThumbnailCacheProvider), this);
    m_delegate = new HistoryItemDelegate(this);
    m_list = new QListView(panel);
    m_list->setObjectName("historyList");
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Uniform rows let the view ask only for the rows on screen, so files are tested and
    // previews decoded for those alone.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No selection and no focus: rows react only through the delegate, not through the view's own
    // selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // With mouse tracking and hover on the viewport, the options the view passes to the delegate
    // can carry the mouse-over state without a button being pressed.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setProperty("variant", "plainList");
    panelColumn->addWidget(m_list, 1);
    m_body->addWidget(m_listPanel);

    connect(m_clear, &QPushButton::clicked, this, &HistoryScreen::askToClear);
    connect(m_delegate, &HistoryItemDelegate::revealRequested, this, &HistoryScreen::revealInFinder);

    // The value a provider passes is ignored; all four are read afresh, so the cards, count and
    // rows always come from one consistent snapshot.
    const auto rerender = [this](const auto&) { render(currentState()); };
    container.listen(historyProvider, this, rerender);
    container.listen(totalCompressionsStat, this, rerender);
    container.listen(totalSpaceSavedStat, this, rerender);
    container.listen(averageSavingsPercent, this, rerender);
    // Renders once now, so the widgets hold the current values from the start.
    render(currentState());
}

HistoryScreen::State HistoryScreen::currentState() const {
    return State{m_container.read(historyProvider), m_container.read(totalCompressionsStat),
                 m_container.read(totalSpaceSavedStat), m_container.read(averageSavingsPercent)};
}

void HistoryScreen::render(const State& state) {
    // Blocks only the signals of the screen itself while it is updated; the children still emit
    // theirs.
    const QSignalBlocker blocker(this);
    const bool empty = state.entries.isEmpty();
    // With no entries the statistics row is hidden as well, leaving only the empty state.
    m_stats->setVisible(!empty);
    m_totalCard->setValue(QString::number(state.totalCompressed));
    m_savedCard->setValue(formatBytes(state.spaceSaved));
    m_averageCard->setValue(historytexts::averageSavingsText(state.averageSavings));
    m_body->setCurrentWidget(empty ? m_emptyState : m_listPanel);
    // The cast narrows the list size to int; a single entry reads "1 item", none reads "0 items".
    m_count->setText(historytexts::countHeader(static_cast<int>(state.entries.size())));
    // setEntries replaces every row and forgets which files were tested, so an unchanged list is
    // not passed on and the rows stay as shown.
    if (m_model->entries() != state.entries) {
        m_model->setEntries(state.entries);
    }
}

void HistoryScreen::askToClear() {
    QPointer<HistoryScreen> self(this);
    ProviderContainer* container = &m_container;
    // The arguments are coroutine parameters rather than lambda captures: parameters are copied
    // into the coroutine frame, while captures would vanish with the temporary lambda as soon as
    // the first await suspends.
    launch([](QPointer<HistoryScreen> screen, ProviderContainer* held) -> QCoro::Task<void> {
        const bool clear = co_await ConfirmDialog::ask(
            screen, {QStringLiteral("Clear History"),
                     QStringLiteral("Are you sure you want to clear all compression history? This cannot be undone."),
                     QStringLiteral("Clear")});
        // The dialog may outlive the screen; the QPointer goes null if the screen was destroyed
        // meanwhile, and then nothing is cleared.
        if (clear && screen) {
            // Not awaited: the list in memory is empty at once, the write follows.
            launch(held->get(historyProvider).clearHistory());
        }
    }(self, container));
}

void HistoryScreen::revealInFinder(const QString& path) {
    FileRevealer& revealer = m_container.get(fileRevealerProvider);
    // The path is copied into the frame as a parameter; the revealer is held by reference, so it
    // must still exist when the task resumes.
    launch([](FileRevealer& held, QString file) -> QCoro::Task<void> {
        // An engaged result is the error text; none means the file was revealed.
        if (const std::optional<QString> error = co_await held.reveal(file)) {
            // The failure is only logged; the user sees no message.
            qInfo().noquote() << QStringLiteral("Error revealing file: ") + *error;
        }
    }(revealer, path));
}

}  // namespace app
