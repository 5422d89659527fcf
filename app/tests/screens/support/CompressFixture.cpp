/*
 * Builds a harness around the Compress screen on the test scope's fakes. The constructor writes
 * the tutorial flag, settings and history into the temporary store. It then installs the fakes
 * into a fresh provider container and waits for settings and history to load. Finally it prepares
 * a 1100×750 window with a margin-free vertical layout that also hosts snack bars. showScreen puts
 * a new MainScreen into that layout, and add feeds paths through the image list provider. Both
 * then settle the event loop. The free helpers send synthetic drag-and-drop and mouse events.
 */
#include "screens/support/CompressFixture.hpp"

#include "features/compression/providers/CompressionProviders.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/history/providers/HistoryProviders.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "support/Await.hpp"
#include "support/TestImages.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace app::testing {

CompressFixture::CompressFixture() : CompressFixture(Options{}) {}

CompressFixture::CompressFixture(Options options) : engine(realEnginePath()) {
    // The application's look: style sheet, fonts and the icon fonts.
    AppTheme::apply(*qApp);
    nlohmann::ordered_json stored = nlohmann::ordered_json::object();
    if (options.tutorialSeen) {
        stored["hasSeenMainTutorial"] = true;
    }
    // Settings go in as dumped JSON text, not a nested object; history is written the same way,
    // and only when the test gave some.
    stored["app_settings"] = options.settings.dump();
    if (!options.history.empty()) {
        stored["compression_history"] = options.history.dump();
    }
    // The store is planted before the container exists, so settings and history load from these
    // values.
    scope.store.plant(stored);
    container = std::make_unique<ProviderContainer>();
    scope.install(*container);
    // Both loads are awaited here so showScreen never builds a screen while they are still
    // pending.
    await(container->get(settingsProvider).loaded());
    await(container->get(historyProvider).loaded());
    window.setObjectName(QStringLiteral("testWindow"));
    window.resize(1100, 750);
    m_layout = new QVBoxLayout(&window);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Snack bars appear inside the test window; the destructor detaches this host before the
    // container is dropped.
    container->get(snackBarProvider).setHost(&window);
}

CompressFixture::~CompressFixture() {
    // If removeScreen already ran, the QPointer is null and this delete does nothing; otherwise
    // the screen goes before the container it was built on.
    delete m_screen.data();
    container->get(snackBarProvider).setHost(nullptr);
    // Runs still going end with the container, before the engine and the variables go back.
    container.reset();
}

MainScreen* CompressFixture::showScreen() {
    // Any earlier screen is deleted first, so the layout holds at most one MainScreen.
    removeScreen();
    m_screen = new MainScreen(*container, &window);
    m_layout->addWidget(m_screen);
    window.show();
    // A window that is never exposed only logs a warning; the test goes on.
    if (!QTest::qWaitForWindowExposed(&window)) {
        qWarning("the test window was not exposed");
    }
    settle();
    return m_screen;
}

MainScreen* CompressFixture::screen() const {
    return m_screen.data();
}

void CompressFixture::removeScreen() {
    delete m_screen.data();
    m_screen = nullptr;
}

void CompressFixture::add(const QStringList& paths) {
    // Waits for the provider to finish adding, then settles so the screen shows the new images.
    await(container->get(imageListProvider).addImages(paths));
    settle();
}

void CompressFixture::settle() {
    // Renders are queued one turn after a change; two turns cover a render that queues one.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Each path becomes a file URL; the move lands 4 px right of and below the centre, e.g. centre
// (50,30) gives (54,34). Without dropInside the target gets a leave, and `elsewhere`, if given,
// gets only a drop at its own centre, with no enter.
void dragFiles(QWidget* target, const QStringList& paths, bool dropInside, QWidget* elsewhere) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime.setUrls(urls);
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(centre + QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (dropInside) {
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return;
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    if (elsewhere) {
        QDropEvent drop(QPointF(elsewhere->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(elsewhere, &drop);
    }
}

void click(QWidget* widget, QPoint at) {
    // QPoint(-1,-1) serves as the "centre" default, so that exact point can never be clicked.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at == QPoint(-1, -1) ? widget->rect().center() : at);
}

}  // namespace app::testing
