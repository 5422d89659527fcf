/*
 * Builds the Compress screen as one centred column: summary, queue list or empty state, format
 * bar, progress and action buttons. Every change in a watched state holder schedules one deferred
 * render, which rereads all holders into a State and applies it to the widgets, so the widgets
 * keep no data of their own. User actions write back through the providers (settings, image list,
 * compression run), and the results return here as renders. The empty state is created when the
 * queue becomes empty and deleted once it fills. Long work runs in free coroutines handed to
 * launch; they receive the container, not the screen.
 */
#include "features/compression/screens/MainScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/util/Numbers.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/compression/screens/EmptyState.hpp"
#include "features/compression/screens/FormatSelectionBar.hpp"
#include "features/compression/screens/InfoDialog.hpp"
#include "features/compression/screens/QueueListView.hpp"
#include "features/compression/screens/SummaryBar.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/tutorial/screens/TutorialService.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "shared/widgets/TutorialKeys.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// Free coroutines, not members: a run outlives the screen that started it when the user
// switches to another entry, so nothing here may touch the screen after a wait.
QCoro::Task<void> compressImages(ProviderContainer& container) {
    // Cleared before the run starts, so viewFor stops reporting the done view from an earlier run.
    container.get(hasCompletedCompressionProvider).setState(false);
    try {
        co_await container.get(compressImagesProvider).compressQueue();
    } catch (...) {
        // Besides reaching the crash hook, the user learns why nothing was written.
        container.get(snackBarProvider).show(describeError(std::current_exception()), SnackBarKind::error);
        // Rethrown so the task itself still ends in failure; the snack bar message is only an
        // addition.
        throw;
    }
}

QCoro::Task<void> pickAndAdd(ProviderContainer& container, QPointer<QWidget> parent) {
    // The picker handle is kept in a local for the whole coroutine, so it stays alive across the
    // wait for the user's choice.
    auto picker = container.get(filePickerProvider).shared();
    const QStringList chosen = co_await picker->pickImages(parent.data());
    // Paths that are gone meanwhile are skipped by the queue, which asks the file system
    // off the UI thread.
    if (!chosen.isEmpty()) {
        co_await container.get(imageListProvider).addImages(chosen);
    }
}

// Builds an action button with an 18-pixel filled icon in the given colour. The variant string is
// stored as a dynamic property on the button.
QPushButton* makeButton(const QString& text, const QString& icon, const char* variant, const QColor& iconColour,
                        const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setIcon(Icons::icon(icon, IconStyle::filled, 18, iconColour));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

MainScreen::MainScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("mainScreen"));
    setProperty("variant", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    // Holds every part of the screen. Its maximum width of 800 is what the centring row below
    // works against.
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("mainColumn"));
    m_column->setMaximumWidth(kMaxColumnWidth);

    m_summary = new SummaryBar(m_column);

    // The queue list is placed in mainArea's own layout, so the empty state can later be added to
    // the same slot. apply shows only one of the two at a time.
    m_queueList = new QueueListView(container, container.get(thumbnailCacheProvider), m_column);
    auto* mainArea = new QWidget(m_column);
    mainArea->setObjectName(QStringLiteral("mainArea"));
    m_mainArea = new QVBoxLayout(mainArea);
    m_mainArea->setContentsMargins(0, 0, 0, 0);
    m_mainArea->addWidget(m_queueList);

    m_formatBar = new FormatSelectionBar(m_column);

    m_progress = new QWidget(m_column);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // A range of 0 to 1000 gives per-mille steps. apply maps a progress of 0.0 to 1.0 onto it, so
    // 0.4567 becomes 456.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(5);
    m_progressText = new QLabel(m_progress);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(m_progressText, TextStyle::bodyMedium);
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 4, 0, 0);
    progressColumn->setSpacing(8);
    progressColumn->addWidget(m_progressBar);
    progressColumn->addWidget(m_progressText);

    m_actions = new QWidget(m_column);
    m_actions->setObjectName(QStringLiteral("actionBar"));
    m_addMore = makeButton(QStringLiteral("Add More"), QStringLiteral("add"), "outlined",
                           QColor::fromRgba(AppTheme::kMuted), QStringLiteral("addMoreButton"), m_actions);
    m_compress = makeButton(QStringLiteral("Compress Images"), QStringLiteral("compress"), "filled", Qt::white,
                            QStringLiteral("compressButton"), m_actions);
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    actionRow->addWidget(m_addMore);
    // Stretch 1 gives Compress the row's spare width, while Add More keeps its natural size.
    actionRow->addWidget(m_compress, 1);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_summary);
    // mainArea is the only item that stretches, so the queue or the empty state gets all the
    // height the bars leave.
    column->addWidget(mainArea, 1);
    column->addWidget(m_formatBar);
    column->addWidget(m_progress);
    column->addWidget(m_actions);

    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(24, 24, 24, 24);
    // The column takes the width up to its maximum; the stretches share what is left, so it
    // stays centred.
    centre->addStretch(0);
    centre->addWidget(m_column, 1);
    centre->addStretch(0);

    connect(m_addMore, &QPushButton::clicked, this, &MainScreen::pickFiles);
    // The coroutine gets the container rather than the screen, so it can keep running after this
    // screen is destroyed.
    connect(m_compress, &QPushButton::clicked, this, [this] { launch(compressImages(m_container)); });
    connect(m_formatBar, &FormatSelectionBar::chipTapped, this, &MainScreen::toggleTargetFormat);
    connect(m_formatBar, &FormatSelectionBar::autoConvertToggled, this, &MainScreen::setAutoConvert);
    connect(m_formatBar, &FormatSelectionBar::learnMoreRequested, this,
            [this] { InfoDialog::jpegToPng(window())->open(); });

    // Every watched holder triggers the same deferred render. The new value passed in is ignored
    // and reread later in readState.
    const auto rerender = [this](const auto&) { scheduleRender(); };
    container.listen(imageListProvider, this, rerender);
    container.listen(isCompressingProvider, this, rerender);
    container.listen(compressionProgressProvider, this, rerender);
    container.listen(totalOriginalSizeProvider, this, rerender);
    container.listen(totalCompressedSizeProvider, this, rerender);
    container.listen(totalSavedPercentProvider, this, rerender);
    container.listen(hasCompletedCompressionProvider, this, rerender);
    container.listen(lastOutputPathProvider, this, rerender);
    container.listen(settingsProvider, this, rerender);
    container.listen(historyProvider, this, rerender);

    // The first render runs at once, so the screen is complete before it is first shown.
    render(readState());
}

MainScreen::~MainScreen() = default;

EmptyState* MainScreen::emptyState() const {
    return m_emptyState.data();
}

// Takes one snapshot of all ten holders, so a single render works from a single read of each.
MainScreen::State MainScreen::readState() const {
    ProviderContainer& c = m_container;
    return {.queue = c.read(imageListProvider),
            .isCompressing = c.read(isCompressingProvider),
            .progress = c.read(compressionProgressProvider),
            .totalOriginal = c.read(totalOriginalSizeProvider),
            .totalCompressed = c.read(totalCompressedSizeProvider),
            .totalSavedPercent = c.read(totalSavedPercentProvider),
            .hasCompleted = c.read(hasCompletedCompressionProvider),
            .lastOutputPath = c.read(lastOutputPathProvider),
            .settings = c.read(settingsProvider),
            .history = c.read(historyProvider)};
}

// Example: a run's end changes three holders in one event. The first call queues the timer, the
// other two return here, and one render shows all three new values.
void MainScreen::scheduleRender() {
    // Several holders change together (a run's end sets three flags): render once.
    if (m_renderQueued) {
        return;
    }
    m_renderQueued = true;
    // A zero-delay timer runs after the current event finishes. Because this screen is the context
    // object, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so a change made during the render can queue a fresh one.
        m_renderQueued = false;
        render(readState());
    });
}

void MainScreen::render(const State& state) {
    {
        // Blocks only this widget's own signals during apply, so rendered is emitted once, after
        // all widgets are updated. Signals from child widgets are not blocked.
        const QSignalBlocker blocker(this);
        apply(state);
    }
    emit rendered(m_view);
}

void MainScreen::apply(const State& state) {
    using mainScreen::View;
    // viewFor checks isCompressing first, so a running batch shows the compressing view even when
    // hasCompleted is still set.
    const View view = mainScreen::viewFor(state.queue.isEmpty(), state.isCompressing, state.hasCompleted);
    m_view = view;
    const bool queued = !state.queue.isEmpty();

    m_summary->setVisible(queued);
    m_summary->render({formatBytes(state.totalOriginal), formatBytes(state.totalCompressed),
                       mainScreen::savedPercentText(state.totalSavedPercent)});

    if (queued) {
        if (m_emptyState) {
            // Deleted later: the drop that filled the queue may still be on the stack.
            m_emptyState->hide();
            m_emptyState->deleteLater();
            m_emptyState = nullptr;
        }
        m_queueList->show();
        // The list is rendered in both branches, so its contents stay current even while it is
        // hidden.
        m_queueList->render({state.queue, state.isCompressing, state.lastOutputPath});
    } else {
        m_queueList->hide();
        m_queueList->render({state.queue, state.isCompressing, state.lastOutputPath});
        // Created only when missing, with callbacks that capture this screen, and added to the
        // main area after the queue list.
        if (!m_emptyState) {
            auto& dropTarget = *m_container.get(dropTargetProvider);
            m_emptyState = new EmptyState(
                dropTarget, m_container.get(tutorialKeysProvider),
                [this](const QStringList& paths) { launch(m_container.get(imageListProvider).addImages(paths)); },
                [this] { pickFiles(); }, this);
            m_mainArea->addWidget(m_emptyState);
        }
        // With no history the empty state gets nullopt and shows no stats. Otherwise its tiles
        // come from emptyStateStats.
        m_emptyState->render(state.history.isEmpty()
                                 ? std::nullopt
                                 : std::optional<mainScreen::EmptyStateStats>(mainScreen::emptyStateStats(state.history)));
        m_emptyState->show();
    }

    // The format bar shows only in the ready view; it is hidden while the screen is empty,
    // compressing or done.
    m_formatBar->setVisible(view == View::ready);
    m_formatBar->render({state.settings.autoStartCompression(), state.settings.targetFormats(),
                         mainScreen::showsJpegToPngWarning(state.queue, state.settings.targetFormats())});

    m_progress->setVisible(state.isCompressing);
    // progress is a fraction, and the cast truncates, so 0.9999 gives 999.
    m_progressBar->setValue(static_cast<int>(state.progress * 1000.0));
    m_progressText->setText(mainScreen::progressText(state.queue.size(), state.progress));

    m_actions->setVisible(queued);
    // Add More is disabled only during a run. Compress also needs an entry whose status is pending
    // or failed.
    m_addMore->setEnabled(!state.isCompressing);
    m_compress->setEnabled(mainScreen::canCompress(state.queue, state.isCompressing));
}

void MainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tutorial is started at most once per screen, on the first show.
    if (m_tutorialAsked) {
        return;
    }
    m_tutorialAsked = true;
    // After the first frame: the coach marks need the drop zone laid out on screen.
    QTimer::singleShot(0, this, [this] {
        launch(TutorialService::showMainAppTutorial(m_container, this, m_container.get(tutorialKeysProvider)));
    });
}

void MainScreen::pickFiles() {
    launch(pickAndAdd(m_container, this));
}

// Reads the current settings, replaces only targetFormats with the toggled list, and writes the
// copy back. The settings change then returns through the listener as a render.
void MainScreen::toggleTargetFormat(const QString& value) {
    SettingsNotifier& settings = m_container.get(settingsProvider);
    const AppSettings current = settings.state();
    settings.updateSettings(
        current.copyWith({.targetFormats = mainScreen::toggleTargetFormat(current.targetFormats(), value)}));
}

void MainScreen::setAutoConvert(bool on) {
    SettingsNotifier& settings = m_container.get(settingsProvider);
    // Uses the same copy-and-write pattern for the auto-start flag, leaving every other setting as
    // it was.
    settings.updateSettings(settings.state().copyWith({.autoStartCompression = on}));
}

}  // namespace app
