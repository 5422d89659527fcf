/*
 * Tests DropZone in a Harness window that places the zone above a second widget that also accepts
 * drops. The zone's callbacks record every drop and tap. Each test builds its own Harness. Tests
 * cover the idle labels, drop forwarding, drags that leave or end elsewhere, the icon pulse during
 * a drag, clicks on the zone's children and the hover shadow.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#ifndef Q_MOC_RUN
#include "screens/support/CompressFixture.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/widgets/DropZone.hpp"
#include "support/FileTree.hpp"
#endif

using namespace app;

namespace {

// A drop zone in a window beside another widget, with what its callbacks received.
struct Harness {
    // Isolates shared state and supplies the drop target the zone is built on.
    testing::ScreenTestScope scope;
    testing::FileTree tree;
    QWidget window;
    QWidget* elsewhere = nullptr;
    DropZone* zone = nullptr;
    // One entry per onFilesDropped call, holding the paths of that call.
    QList<QStringList> drops;
    // Counts onTap calls.
    int taps = 0;

    Harness() {
        window.resize(900, 700);
        zone = new DropZone(*scope.dropTarget,
                            {.onFilesDropped = [this](const QStringList& paths) { drops.append(paths); },
                             .onTap = [this] { ++taps; }},
                            &window);
        // The zone gets its fixed height, which idleLook checks.
        zone->setGeometry(20, 20, 700, DropZone::kHeight);
        elsewhere = new QWidget(&window);
        elsewhere->setGeometry(20, 360, 700, 200);
        // A second drop-accepting widget lets a drag leave the zone and finish somewhere else.
        elsewhere->setAcceptDrops(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QString title() const { return zone->findChild<QLabel*>("dropZoneTitle")->text(); }
};

}  // namespace

class DropZoneTest : public QObject {
    Q_OBJECT

private slots:
    void idleLook() {
        Harness h;
        QCOMPARE(h.title(), QStringLiteral("Drop your images here"));
        QCOMPARE(h.zone->findChild<QLabel*>("dropZoneSubtitle")->text(), QStringLiteral("or click to browse"));
        QCOMPARE(h.zone->findChild<QLabel*>("dropZoneBadge")->text(), QStringLiteral("Supports PNG, JPEG"));
        QCOMPARE(h.zone->height(), DropZone::kHeight);
        QCOMPARE(h.zone->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!h.zone->isDragging() && !h.zone->isHovering());
        // The pulse runs from the start, with no hover or drag needed.
        QCOMPARE(h.zone->pulseController()->state(), QAbstractAnimation::Running);
    }

    // Everything dropped is passed on, in order and unfiltered, in one call.
    void aDropPassesEveryPathOnce() {
        Harness h;
        const QString folder = h.tree.folder("photos");
        const QString image = h.tree.file("a.png");
        const QString notes = h.tree.file("notes.txt");
        testing::dragFiles(h.zone, {folder, image, notes});
        // A folder, an image and a text file arrive together in one call, unfiltered and in order.
        QCOMPARE(h.drops.size(), 1);
        QCOMPARE(h.drops.first(), (QStringList{folder, image, notes}));
        QVERIFY(!h.zone->isDragging());
        QCOMPARE(h.title(), QStringLiteral("Drop your images here"));
        // A drop is not counted as a tap.
        QCOMPARE(h.taps, 0);
    }

    void aDragThatLeavesIsNoDrop() {
        Harness h;
        const QString image = h.tree.file("a.png");
        // Entered: the dragging look.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(image)});
        QDragEnterEvent enter(h.zone->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.zone, &enter);
        QVERIFY(h.zone->isDragging());
        QCOMPARE(h.title(), QStringLiteral("Drop images here!"));
        // While dragging the icon scale is held at 1.0.
        QCOMPARE(h.zone->iconScale(), 1.0);
        QDragLeaveEvent leave;
        QApplication::sendEvent(h.zone, &leave);
        QVERIFY(!h.zone->isDragging());
        QCOMPARE(h.title(), QStringLiteral("Drop your images here"));

        // Entered, left, and dropped on another widget: no drop for the zone.
        testing::dragFiles(h.zone, {image}, false, h.elsewhere);
        QVERIFY(h.drops.isEmpty());
        QVERIFY(!h.zone->isDragging());
    }

    // The icon holds at 1.0 while dragging; the controller runs on, and after the drag
    // the pulse goes on from where the controller is, not from 1.0.
    void thePulseHoldsDuringADragAndResumesWhereTheControllerIs() {
        Harness h;
        QVariantAnimation* controller = h.zone->pulseController();
        // Waits for the pulse to grow, and checks that it never goes past kPulseTo.
        QTRY_VERIFY(h.zone->iconScale() > 1.0);
        QVERIFY(h.zone->iconScale() <= DropZone::kPulseTo);
        controller->pause();
        controller->setCurrentTime(controller->duration() / 4);  // halfway out: 1.04
        // Paused at a quarter of its duration, the controller reads 1.04.
        QCOMPARE(h.zone->pulseValue(), 1.04);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(h.tree.file("a.png"))});
        QDragEnterEvent enter(h.zone->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.zone, &enter);
        // Entering a drag sets the scale to 1.0 whatever the controller reads.
        QCOMPARE(h.zone->iconScale(), 1.0);
        controller->setCurrentTime(controller->duration() / 2);  // the controller moved on: 1.08
        QCOMPARE(h.zone->iconScale(), 1.0);
        QDragLeaveEvent leave;
        QApplication::sendEvent(h.zone, &leave);
        // On leave the scale jumps to the controller's current value, kPulseTo at half its
        // duration, rather than to 1.0.
        QCOMPARE(h.zone->iconScale(), DropZone::kPulseTo);
        controller->resume();
        QCOMPARE(controller->state(), QAbstractAnimation::Running);
    }

    void aClickAnywhereIsOneTap_data() {
        QTest::addColumn<QString>("part");
        // An empty part means the panel itself, clicked at (10, 10).
        QTest::newRow("panel") << "";
        QTest::newRow("title") << "dropZoneTitle";
        QTest::newRow("second line") << "dropZoneSubtitle";
        QTest::newRow("badge") << "dropZoneBadge";
        QTest::newRow("icon") << "dropZoneIcon";
    }
    void aClickAnywhereIsOneTap() {
        QFETCH(QString, part);
        Harness h;
        QWidget* target = part.isEmpty() ? static_cast<QWidget*>(h.zone) : h.zone->findChild<QWidget*>(part);
        QVERIFY(target);
        // Children pass clicks on; the zone sees them where the child sits.
        const QPoint at = target->mapTo(h.zone, target->rect().center());
        QTest::mouseClick(h.zone, Qt::LeftButton, Qt::NoModifier, part.isEmpty() ? QPoint(10, 10) : at);
        // Exactly one tap and no drop, whichever part is clicked.
        QCOMPARE(h.taps, 1);
        QVERIFY(h.drops.isEmpty());
    }

    void hoverCastsTheShadow() {
        Harness h;
        // The local, window and global positions are all built from the point (10, 10) inside the
        // zone.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), h.zone->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(h.zone, &enter);
        QVERIFY(h.zone->isHovering());
        // Hovering enables the zone's graphics effect, the shadow, and leaving disables it again.
        QVERIFY(h.zone->graphicsEffect() && h.zone->graphicsEffect()->isEnabled());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(h.zone, &leave);
        QVERIFY(!h.zone->isHovering());
        QVERIFY(!h.zone->graphicsEffect()->isEnabled());
    }
};

SABLEFIN_TEST_MAIN(DropZoneTest)
#include "DropZoneTest.moc"
