/*
 * Tests for the Qt-backed plugins: choosing a display by pointer position, managing a window
 * through QtWindowManager, and reporting file drops through QtDropTarget. The window manager's
 * calls are coroutines, so the local run helper drives each one to completion and rethrows any
 * exception it raises. Screens come either from the real QtScreenInfo or from FixedScreens, whose
 * displays and cursor the test sets directly. Window state checks use the QTRY macros because
 * changes made through the window system only show up after events have been processed.
 */
#include "embedding/plugins/QtDropTarget.hpp"
#include "embedding/plugins/QtScreenInfo.hpp"
#include "embedding/plugins/QtWindowManager.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

using namespace embedding;

namespace {

// Runs a task to its end; its exception is thrown here (QCoro::waitFor alone never
// returns when the task throws).
template <typename T>
T run(QCoro::Task<T> task) {
    std::exception_ptr error;
    // For a void task the optional holds a bool that only marks completion; otherwise it holds the
    // result, so T need not be default-constructible.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    // The wrapper catches everything, so waitFor always returns; the task is captured by reference
    // and moved into the co_await.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        // Only reached when no exception was stored, so result is engaged.
        return std::move(*result);
    }
}

// Fake screen source whose displays and cursor are plain fields; displayUnderCursor comes from the
// ScreenInfo base, so the selection logic under test is the real one.
class FixedScreens final : public ScreenInfo {
public:
    QList<DisplayInfo> all;
    QPoint cursor;
    QList<DisplayInfo> displays() const override { return all; }
    QPoint cursorPosition() const override { return cursor; }
};

// Builds drag data that holds only file URLs, the form a file drag carries.
std::unique_ptr<QMimeData> filesMime(const QStringList& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
    return mime;
}

// Records what the drop target reported.
struct DropLog {
    int enters = 0;
    int leaves = 0;
    QList<QStringList> drops;
    // The callbacks capture this, so the log must outlive every use of them; each test declares
    // the log before the target, so the log is destroyed after it.
    DropCallbacks callbacks() {
        return {[this] { ++enters; }, [this] { ++leaves; }, [this](const QStringList& paths) { drops.append(paths); }};
    }
};

// Left is primary at the origin with 40 pixels cut from the bottom of its visible area; right sits
// just to its right, is not primary, and has 30 pixels cut from its top.
const DisplayInfo kLeft{"left", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true};
const DisplayInfo kRight{"right", QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994), false};

}  // namespace

// Lets the data-driven tests keep DisplayInfo values in their QVariant-based columns.
Q_DECLARE_METATYPE(embedding::DisplayInfo)

class QtPluginsTest : public QObject {
    Q_OBJECT

private slots:
    void theDisplayUnderThePointerIsChosen_data() {
        QTest::addColumn<QList<DisplayInfo>>("displays");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pointer on the primary") << QList<DisplayInfo>{kLeft, kRight} << QPoint(10, 10) << "left";
        QTest::newRow("pointer on the second") << QList<DisplayInfo>{kLeft, kRight} << QPoint(2000, 500) << "right";
        // The list starts with the non-primary display, so this row shows that the fallback picks
        // the primary, not the first entry.
        QTest::newRow("pointer on none: the primary") << QList<DisplayInfo>{kRight, kLeft} << QPoint(-50, -50) << "left";
        // With no primary display in the list, the first one is taken.
        QTest::newRow("no primary: the first") << QList<DisplayInfo>{kRight} << QPoint(-50, -50) << "right";
        // With no displays at all, the result is a DisplayInfo with an empty name.
        QTest::newRow("no display") << QList<DisplayInfo>{} << QPoint(0, 0) << "";
    }
    void theDisplayUnderThePointerIsChosen() {
        QFETCH(QList<DisplayInfo>, displays);
        QFETCH(QPoint, cursor);
        QFETCH(QString, expected);
        FixedScreens screens;
        screens.all = displays;
        screens.cursor = cursor;
        QCOMPARE(screens.displayUnderCursor().name, expected);
    }

    void theQtScreenInfoSeesTheOffscreenScreen() {
        const QList<DisplayInfo> displays = QtScreenInfo().displays();
        // Requires the platform to expose exactly one primary screen with a 1920x1080 frame.
        QCOMPARE(displays.size(), 1);
        QCOMPARE(displays.first().frame, QRect(0, 0, 1920, 1080));
        QVERIFY(displays.first().primary);
    }

    // The frame (title bar included) is centred in the visible area of the display under
    // the pointer, not only the client area.
    void centringPlacesTheFrameOnTheDisplayUnderThePointer_data() {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("area");
        QTest::newRow("primary") << QPoint(10, 10) << kLeft.visibleFrame;
        QTest::newRow("second display") << QPoint(2500, 400) << kRight.visibleFrame;
    }
    void centringPlacesTheFrameOnTheDisplayUnderThePointer() {
        QFETCH(QPoint, cursor);
        QFETCH(QRect, area);
        auto screens = std::make_shared<FixedScreens>();
        screens->all = {kLeft, kRight};
        screens->cursor = cursor;
        QWidget window;
        QtWindowManager manager(&window, screens);
        // The size is set before the window is shown, and it must come through centring unchanged.
        run(manager.setSize(QSize(1100, 750)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        run(manager.center());
        // Comparing centres accounts for the title bar and borders the window system adds; QTRY
        // retries until the move has been applied.
        QTRY_COMPARE(window.frameGeometry().center(), area.center());
        QCOMPARE(window.size(), QSize(1100, 750));
    }

    void windowStatesAreLeftAndOptionsApplied() {
        QWidget window;
        QtWindowManager manager(&window, std::make_shared<QtScreenInfo>());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        run(manager.setFullScreen(true));
        // Each state query runs as its own task inside QTRY_VERIFY, so it is evaluated again until
        // the window system reports the change.
        QTRY_VERIFY(run(manager.isFullScreen()));
        run(manager.setFullScreen(false));
        QTRY_VERIFY(!run(manager.isFullScreen()));
        window.showMaximized();
        QTRY_VERIFY(run(manager.isMaximized()));
        run(manager.unmaximize());
        QTRY_VERIFY(!run(manager.isMaximized()));
        window.showMinimized();
        QTRY_VERIFY(run(manager.isMinimized()));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Under a window manager: wait until it has really iconified the window.
            QTRY_VERIFY(!window.windowHandle()->isExposed());
        }
        run(manager.restore());
        QTRY_VERIFY(!run(manager.isMinimized()));

        // The options are checked directly on the widget, and the last check requires that
        // setSkipTaskbar(false) leaves the window visible.
        run(manager.setMinimumSize(QSize(1000, 650)));
        run(manager.setTitle(QStringLiteral("Sablefin")));
        run(manager.setBackgroundColor(QColor(0xFA, 0xFA, 0xFA)));
        run(manager.setSkipTaskbar(false));
        QCOMPARE(window.minimumSize(), QSize(1000, 650));
        QCOMPARE(window.windowTitle(), QStringLiteral("Sablefin"));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xFA, 0xFA, 0xFA));
        QVERIFY(window.isVisible());
    }

    void aGoneWindowFailsTheCall() {
        auto* window = new QWidget;
        // The screen source is null; the call must throw std::runtime_error once the managed
        // widget has been deleted.
        QtWindowManager manager(window, nullptr);
        delete window;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run(manager.setSize(QSize(10, 10))));
    }

    void fileDragsAreReportedAndOthersRefused() {
        QWidget area;
        area.resize(400, 300);
        DropLog log;
        QtDropTarget target;
        auto registration = target.attach(area, log.callbacks());
        QVERIFY(area.acceptDrops());

        // A drag of text only is refused and reports nothing.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        // The events are sent directly, so no real drag is needed, and whether they were accepted
        // is read back from the event.
        QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &textEnter);
        QVERIFY(!textEnter.isAccepted());
        QCOMPARE(log.enters, 0);

        auto files = filesMime({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.JPG")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(log.enters, 1);

        QDragLeaveEvent leave;
        QApplication::sendEvent(&area, &leave);
        QCOMPARE(log.leaves, 1);

        // The enter is sent again before the drop, as when a drag comes back after leaving.
        QApplication::sendEvent(&area, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &drop);
        QCOMPARE(log.drops, (QList<QStringList>{{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.JPG")}}));
        QCOMPARE(log.leaves, 1);  // a drop is not also a leave

        // Dropping the registration turns drop acceptance off and cuts the callbacks, so a later
        // drop adds nothing.
        registration.reset();
        QVERIFY(!area.acceptDrops());
        QApplication::sendEvent(&area, &drop);
        QCOMPARE(log.drops.size(), 1);
    }

    void aRegistrationOutlivingItsAreaIsHarmless() {
        DropLog log;
        QtDropTarget target;
        auto* area = new QWidget;
        auto registration = target.attach(*area, log.callbacks());
        // The widget is deleted first, so releasing the registration must cope with an area that
        // no longer exists; no callback may fire.
        delete area;
        registration.reset();
        QCOMPARE(log.enters, 0);
    }
};

// QTEST_MAIN creates a QApplication, which these tests need because they build widgets.
QTEST_MAIN(QtPluginsTest)
#include "QtPluginsTest.moc"
