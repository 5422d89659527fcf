/*
 * Builds the queue panel: a header with the entry count, "Open Output Folder" and "Clear All", a
 * divider, and a QListView over QueueListModel painted by QueueItemDelegate. render takes each new
 * State and pushes it, in order, into the labels, the model, the current row and the spinner
 * animation. User actions do not edit the model directly; they go to the ProviderContainer's image
 * list, completion flag and URL opener, and the rows change when render is next called with the
 * new queue. An event filter on the list and its viewport drives the delegate's focus ring and
 * gives keys the same dialogs and removal that clicks on a row's parts trigger. The rect helpers
 * and toolTipAt recompute a row's QueueRowLayout to locate its parts.
 */
#include "features/compression/screens/QueueListView.hpp"

#include "core/async/Tasks.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/InfoDialog.hpp"
#include "features/compression/screens/QueueItemDelegate.hpp"
#include "features/compression/screens/QueueListLogic.hpp"
#include "features/compression/screens/QueueListModel.hpp"
#include "features/compression/screens/QueueRowLayout.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/thumbnails/ThumbnailCache.hpp"

#include <QDebug>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace app {
namespace {

// The opener and folder are taken by value, so both live in the coroutine frame while it is
// suspended at co_await; a false result and a thrown exception are both only logged.
QCoro::Task<void> openOutputFolder(std::shared_ptr<embedding::UrlOpener> opener, QString folder) {
    try {
        if (!co_await opener->openPath(folder)) {
            qWarning().noquote() << "Error opening folder:" << QStringLiteral("no program opened %1").arg(folder);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Error opening folder:" << error.what();
    }
}

// True as soon as any top-level entry's computed status is compressing; an empty queue needs no
// animation.
bool needsAnimation(const QList<ImageItem>& queue) {
    for (const ImageItem& item : queue) {
        if (item.computedStatus() == CompressionStatus::compressing) {
            return true;
        }
    }
    return false;
}

}  // namespace

QueueListView::QueueListView(ProviderContainer& container, ThumbnailCache& thumbnails, QWidget* parent)
    : QFrame(parent), m_container(container), m_thumbnails(thumbnails) {
    setObjectName(QStringLiteral("queueList"));
    setProperty("variant", QStringLiteral("outlinedBox"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("queueCount"));
    AppTheme::setTextStyle(m_count, TextStyle::titleMedium);

    m_openOutput = new QPushButton(QStringLiteral("Open Output Folder"), this);
    m_openOutput->setObjectName(QStringLiteral("openOutputFolderButton"));
    m_openOutput->setProperty("variant", QStringLiteral("outlinedSuccess"));
    m_openOutput->setIcon(Icons::icon(QStringLiteral("folder_open"), IconStyle::outlined, 18,
                                      QColor::fromRgba(AppTheme::kSuccess)));
    m_openOutput->setCursor(Qt::PointingHandCursor);

    m_clearAll = new QPushButton(QStringLiteral("Clear All"), this);
    m_clearAll->setObjectName(QStringLiteral("clearAllButton"));
    m_clearAll->setProperty("variant", QStringLiteral("mutedText"));
    m_clearAll->setIcon(Icons::icon(QStringLiteral("clear_all"), IconStyle::filled, 18,
                                    QColor::fromRgba(AppTheme::kMuted)));
    m_clearAll->setCursor(Qt::PointingHandCursor);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 10, 10);
    header->setSpacing(8);
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(m_openOutput);
    header->addWidget(m_clearAll);

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("queueDivider"));
    divider->setProperty("variant", QStringLiteral("divider"));
    divider->setFixedHeight(1);

    // The delegate holds a reference to the model, so the model must be created first and outlive
    // it; both are children of this panel.
    m_model = new QueueListModel(this);
    m_delegate = new QueueItemDelegate(*m_model, m_thumbnails, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("queueRows"));
    m_list->setProperty("variant", QStringLiteral("plainList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Only the current index matters here; the focus ring follows it and nothing is ever selected.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached with Tab; Up and Down move the current row, which carries the focus ring.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // Focus and key events arrive at the list itself, while mouse presses go to its viewport, so
    // both need the filter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the viewport receive mouse moves without a pressed button.
    m_list->setMouseTracking(true);
    m_list->setResizeMode(QListView::Adjust);
    // Rows are laid out in batches, so 5,000 of them show at once and fill in as needed.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(divider);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(12, 12, 4, 4);
    rows->addWidget(m_list);
    column->addLayout(rows, 1);

    // Runs 0.0 to 1.0 every 1200 ms and loops forever (-1) until updateAnimation stops it; each
    // value becomes the delegate's phase and repaints the whole viewport.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1200);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_delegate->setPhase(value.toDouble());
        m_list->viewport()->update();
    });

    // Only the rows whose entry is, or holds, the decoded path are repainted, found through the
    // model's path index rather than a walk of every row.
    connect(&m_thumbnails, &ThumbnailCache::thumbnailReady, this, [this](const QString& path) {
        for (int row : m_model->rowsShowing(path)) {
            m_list->update(m_model->index(row));
        }
    });
    // The button is visible only while an output path is known, but the path is checked again
    // before launching the coroutine.
    connect(m_openOutput, &QPushButton::clicked, this, [this] {
        if (m_lastOutputPath) {
            launch(openOutputFolder(m_container.get(urlOpenerProvider).shared(), *m_lastOutputPath));
        }
    });
    // Clearing the list also resets the completed-compression flag.
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_container.get(imageListProvider).clearAll();
        m_container.get(hasCompletedCompressionProvider).setState(false);
    });
    // The delegate's row number is passed straight to the image list as the index of the entry to
    // remove.
    connect(m_delegate, &QueueItemDelegate::removeRequested, this,
            [this](int row) { m_container.get(imageListProvider).removeImage(row); });
    connect(m_delegate, &QueueItemDelegate::errorDetailsRequested, this, &QueueListView::showErrorDetails);
    connect(m_delegate, &QueueItemDelegate::alphaWarningRequested, this, &QueueListView::showAlphaWarning);
}

QueueListView::~QueueListView() = default;

void QueueListView::render(const State& state) {
    // Holds back signals emitted by this panel itself during the update; the model, list and child
    // widgets still emit theirs.
    const QSignalBlocker blocker(this);
    m_lastOutputPath = state.lastOutputPath;
    m_count->setText(queueList::headerText(state.queue.size()));
    m_openOutput->setVisible(state.lastOutputPath.has_value());
    m_clearAll->setEnabled(!state.isCompressing);
    // A change of the compressing flag repaints every current row, then setQueue applies the
    // smallest change to the rows.
    m_model->setCompressing(state.isCompressing);
    m_model->setQueue(state.queue);
    // Runs after setQueue, so rowCount already reflects a removal made by key.
    restoreCurrentRow();
    // Decided from the rows the model currently holds.
    updateAnimation();
}

bool QueueListView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_list) {
            // A click shows where it landed by itself; the ring is for the keyboard.
            setFocusRingVisible(static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason);
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_list->viewport()) {
            setFocusRingVisible(false);
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_list) {
            // A true result consumes the key so the list does not act on it; false lets QListView
            // handle it.
            return handleKey(*static_cast<QKeyEvent*>(event));
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

bool QueueListView::handleKey(const QKeyEvent& key) {
    const QModelIndex current = m_list->currentIndex();
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Navigation keys only turn the ring on; the list's own handling moves the current row.
        setFocusRingVisible(true);
        return false;  // the list moves the current row
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        setFocusRingVisible(true);
        // Where "Remove" is shown: not during a run.
        if (current.isValid() && !m_model->isCompressing()) {
            // Remembered so the next render makes the following entry current: with 5 rows,
            // removing row 4 leaves 4 and min(4, 3) makes row 3, the new last, current.
            m_rowAfterRemoval = current.row();
            m_container.get(imageListProvider).removeImage(current.row());
        }
        // Consumed even when nothing was removed, so the list never acts on Delete or Backspace.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        setFocusRingVisible(true);
        if (current.isValid()) {
            // Opens the same dialog a click on the row's badge or chip warning would.
            switch (queueList::rowDialog(m_model->itemAt(current.row()))) {
            case queueList::RowDialog::compressionError:
                showErrorDetails(current.row());
                break;
            case queueList::RowDialog::alphaWarning:
                showAlphaWarning();
                break;
            case queueList::RowDialog::none:
                break;
            }
        }
        return true;
    default:
        return false;
    }
}

void QueueListView::setFocusRingVisible(bool visible) {
    // The viewport repaints only when the flag actually changes.
    if (m_delegate->focusRingVisible() != visible) {
        m_delegate->setFocusRingVisible(visible);
        m_list->viewport()->update();
    }
}

void QueueListView::restoreCurrentRow() {
    // After a removal by key the next entry (or the new last one) becomes current, so
    // Delete can be pressed again.
    if (!m_rowAfterRemoval) {
        return;
    }
    const int count = m_model->rowCount();
    if (count > 0) {
        const QModelIndex next = m_model->index(std::min(*m_rowAfterRemoval, count - 1));
        // NoUpdate moves the current index without touching the (disabled) selection.
        m_list->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        m_list->scrollTo(next);
    }
    // Cleared so a removal restores the current row once; later renders leave it where the user
    // put it.
    m_rowAfterRemoval.reset();
}

void QueueListView::updateAnimation() {
    const bool running = needsAnimation(m_model->queue());
    // Acts only on a change of state, so each render does not restart a running loop.
    if (running && m_animation->state() != QAbstractAnimation::Running) {
        m_animation->start();
    } else if (!running && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
    }
}

QRect QueueListView::removeButtonRect(int row) const {
    // An empty visual rect gives an empty result; otherwise the row's layout is recomputed from
    // its rect, item and the compressing flag.
    const QRect rect = m_list->visualRect(m_model->index(row));
    return rect.isEmpty() ? QRect() : QueueRowLayout::compute(rect, m_model->itemAt(row), m_model->isCompressing()).remove;
}

QRect QueueListView::badgeRect(int row) const {
    const QRect rect = m_list->visualRect(m_model->index(row));
    return rect.isEmpty() ? QRect() : QueueRowLayout::compute(rect, m_model->itemAt(row), m_model->isCompressing()).badge;
}

QRect QueueListView::alphaWarningRect(int row) const {
    const QRect rect = m_list->visualRect(m_model->index(row));
    if (rect.isEmpty()) {
        return {};
    }
    // Returns the first chip that carries a transparency warning area.
    for (const ResultChipLayout& chip :
         QueueRowLayout::compute(rect, m_model->itemAt(row), m_model->isCompressing()).chips) {
        if (!chip.warning.isEmpty()) {
            return chip.warning;
        }
    }
    return {};
}

QString QueueListView::toolTipAt(QPoint viewportPos) const {
    // viewportPos is in viewport coordinates, as indexAt and visualRect expect; the delegate
    // resolves which part lies under it.
    const QModelIndex index = m_list->indexAt(viewportPos);
    if (!index.isValid()) {
        return {};
    }
    return m_delegate->toolTipAt(m_list->visualRect(index), index.row(), viewportPos);
}

void QueueListView::showErrorDetails(int row) {
    const ImageItem& item = m_model->itemAt(row);
    // The dialog shows the entry's name and its error text, or the fixed fallback when no message
    // was captured.
    auto* dialog = InfoDialog::compressionError(item.name(), queueList::errorDetails(item), window());
    dialog->open();
}

void QueueListView::showAlphaWarning() {
    // The transparency note takes no row, so a key on any warned row and a chip click show the
    // same dialog.
    auto* dialog = InfoDialog::alphaWarning(window());
    dialog->open();
}

}  // namespace app
