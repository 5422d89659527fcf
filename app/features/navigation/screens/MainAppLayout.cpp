/*
 * Builds the main window body and keeps it in step with two providers: the selected navigation
 * index and the image list. The sidebar's itemSelected writes the index provider, and both
 * providers' listeners call render. render syncs the sidebar, replaces the content screen when the
 * index changes, and attaches or drops the window-drop registration. While registered, drag enter
 * and leave toggle the overlay and a drop goes through handleWindowDrop; after the first show the
 * output directory check runs once.
 */
#include "features/navigation/screens/MainAppLayout.hpp"

#include "core/async/Tasks.hpp"
#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/providers/CompressionRunProviders.hpp"
#include "features/navigation/models/WindowDrop.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/navigation/screens/AppSidebar.hpp"
#include "features/navigation/screens/ContentScreens.hpp"
#include "features/navigation/screens/DropOverlay.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/widgets/SnackBar.hpp"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

MainAppLayout::MainAppLayout(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_sidebar(new AppSidebar(container, this)), m_content(new QWidget(this)),
      m_overlay(nullptr) {
    setObjectName(QStringLiteral("mainAppLayout"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);
    m_content->setObjectName(QStringLiteral("contentArea"));
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_overlay = new DropOverlay(m_content);
    m_overlay->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_content, 1);

    connect(m_sidebar, &AppSidebar::itemSelected, this,
            [this](int index) { m_container.get(selectedNavIndexProvider).setState(index); });
    m_container.listen(selectedNavIndexProvider, this, [this](int) { render(); });
    m_container.listen(imageListProvider, this, [this](const QList<ImageItem>&) { render(); });
    render();
}

MainAppLayout::~MainAppLayout() {
    // Drops the registration first, so its callbacks, which capture this, are released while the
    // widget and its content area are still whole.
    m_drop.reset();
}

void MainAppLayout::render() {
    const int index = m_container.read(selectedNavIndexProvider);
    m_sidebar->setSelectedIndex(index);
    // Rebuilds only on an index change or when m_screen, a QPointer, has become null; an image
    // list change with the same index only refreshes the drop target.
    if (index != m_shownIndex || !m_screen) {
        showScreen(index);
    }
    updateDropTarget();
}

void MainAppLayout::showScreen(int index) {
    m_shownIndex = index;
    // The old screen goes before its replacement is added, so the content layout holds one screen
    // at a time; deleting null does nothing.
    delete m_screen.data();
    m_screen = makeContentScreen(index, m_container, m_content);
    m_content->layout()->addWidget(m_screen);
    // The new screen is added after the overlay, so raising keeps the overlay on top.
    m_overlay->raise();
    emit contentScreenChanged(m_screen);
}

void MainAppLayout::updateDropTarget() {
    const int index = m_container.read(selectedNavIndexProvider);
    // Inactive only on Compress with an empty queue: Compress with no images gives false; Compress
    // with one image, or History with none, gives true.
    const bool active = index != navIndex::kCompress || !m_container.read(imageListProvider).isEmpty();
    // Already in the wanted state: no second attach and no second reset.
    if (active == (m_drop != nullptr)) {
        return;
    }
    if (active) {
        m_drop = m_container.get(dropTargetProvider)
                     ->attach(*m_content, {.onEnter = [this] { setDragging(true); },
                                           .onLeave = [this] { setDragging(false); },
                                           .onDrop = [this](const QStringList& paths) { handleWindowDrop(paths); }});
    } else {
        m_drop.reset();
        // Hides an overlay that a drag left showing when the registration goes away.
        setDragging(false);
    }
}

void MainAppLayout::setDragging(bool dragging) {
    m_isDragging = dragging;
    const bool visible = dragging && m_drop != nullptr;
    // The overlay is not in the content layout, so its geometry is copied from the content area
    // here and on each resize.
    m_overlay->setGeometry(m_content->rect());
    m_overlay->setVisible(visible);
    if (visible) {
        m_overlay->raise();
    }
}

void MainAppLayout::handleWindowDrop(const QStringList& paths) {
    setDragging(false);
    const WindowDrop drop = classifyWindowDrop(paths);
    if (drop.ignoredAny) {
        m_container.get(snackBarProvider).show(QString::fromLatin1(kIgnoredFilesMessage), SnackBarKind::error);
    }
    if (!drop.kept.isEmpty()) {
        // The kept files are queued by an async task, and the view switches to Compress so they
        // are seen.
        launch(m_container.get(imageListProvider).addImages(drop.kept));
        m_container.get(selectedNavIndexProvider).setState(navIndex::kCompress);
    }
}

void MainAppLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstFrameDone) {
        return;
    }
    m_firstFrameDone = true;
    // After the first frame: queued behind the paint of this show.
    QTimer::singleShot(0, this, &MainAppLayout::initializeOutputDirectory);
}

void MainAppLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(m_content->rect());
}

void MainAppLayout::initializeOutputDirectory() {
    ProviderContainer& container = m_container;
    // The coroutine takes the container as a parameter instead of capturing this, so its frame
    // holds the reference without touching this widget.
    launch([](ProviderContainer& c) -> QCoro::Task<void> {
        co_await c.get(compressionServiceProvider).ensureOutputDirectoryAccess(c);
    }(container));
}

}  // namespace app
