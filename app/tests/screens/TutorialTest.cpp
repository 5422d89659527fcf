#include <QPushButton>
#include <QTest>

#ifndef Q_MOC_RUN
#include "features/compression/screens/EmptyState.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/tutorial/screens/CoachMarkOverlay.hpp"
#include "screens/support/CompressFixture.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/widgets/TutorialKeys.hpp"
#endif

#include <QLabel>

using namespace app;

namespace {

// A Compress screen on a first start, with a stand-in for the sidebar's Watch entry.
struct FirstStart {
    testing::CompressFixture fixture{{.tutorialSeen = false}};
    QWidget* watchEntry = nullptr;

    FirstStart() {
        watchEntry = new QWidget(&fixture.window);
        watchEntry->setObjectName(QStringLiteral("watchEntry"));
        watchEntry->setFixedSize(200, 40);
        fixture.window.layout()->addWidget(watchEntry);
        fixture.container->get(tutorialKeysProvider).watchFoldersNavKey.attach(watchEntry);
    }

    CoachMarkOverlay* overlay() const { return fixture.window.findChild<CoachMarkOverlay*>(); }
    std::optional<bool> stored() const {
        const auto values = fixture.scope.store.stored();
        return values.contains("hasSeenMainTutorial") ? std::optional<bool>(values["hasSeenMainTutorial"].get<bool>())
                                                      : std::nullopt;
    }
    QRect padded(QWidget* target) const {
        return QRect(target->mapTo(&fixture.window, QPoint(0, 0)), target->size()).adjusted(-10, -10, 10, 10);
    }
    QString heading() const { return overlay()->findChild<QLabel*>("coachMarkHeading")->text(); }
    QString body() const { return overlay()->findChild<QLabel*>("coachMarkText")->text(); }
};

}  // namespace

class TutorialTest : public QObject {
    Q_OBJECT

private slots:
    // Mark 1 on the drop zone, a tap, mark 2 on the Watch entry, a tap: finished, stored,
    // and never shown again.
    void shownOnceAndFinished() {
        FirstStart start;
        MainScreen* screen = start.fixture.showScreen();
        QTRY_VERIFY(start.overlay() && start.overlay()->isVisible());
        CoachMarkOverlay* overlay = start.overlay();
        QCOMPARE(overlay->geometry(), start.fixture.window.rect());
        QCOMPARE(overlay->currentIdentifier(), QStringLiteral("DropZone"));
        QCOMPARE(start.heading(), QStringLiteral("Start Here"));
        QCOMPARE(start.body(), QStringLiteral("Drag and drop your images or folders here, or click to select files."));
        QTRY_COMPARE(overlay->highlightRect(), start.padded(screen->emptyState()->dropZoneFrame()));
        QVERIFY(overlay->skipButton()->isVisible());
        QCOMPARE(overlay->skipButton()->text(), QStringLiteral("SKIP"));
        // The text stands below the drop zone.
        QVERIFY(overlay->findChild<QLabel*>("coachMarkHeading")->geometry().top() > overlay->highlightRect().bottom());

        QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(overlay->currentIdentifier(), QStringLiteral("WatchFoldersNav"));
        QCOMPARE(start.heading(), QStringLiteral("Automate Workflow"));
        QCOMPARE(start.body(), QStringLiteral("Setup Watch Folders to automatically compress images added to your "
                                              "favorite directories."));
        QTRY_COMPARE(overlay->highlightRect(), start.padded(start.watchEntry));
        QVERIFY(!start.stored());

        // A tap on the highlighted target goes on too: here it finishes.
        QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->highlightRect().center());
        QTRY_VERIFY(!start.overlay());
        QTRY_COMPARE(start.stored(), std::optional<bool>(true));

        // Every new screen asks again; the answer is now no.
        start.fixture.showScreen();
        // The answer is read on the next turn, an overlay would insert itself on the one after.
        for (int turn = 0; turn < 4; ++turn) {
            start.fixture.settle();
        }
        QVERIFY(!start.overlay());
    }

    void skipEndsTheTourAndIsStored() {
        FirstStart start;
        start.fixture.showScreen();
        QTRY_VERIFY(start.overlay() && start.overlay()->isVisible());
        QTest::mouseClick(start.overlay()->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!start.overlay());
        QTRY_COMPARE(start.stored(), std::optional<bool>(true));
    }

    // Leaving while a mark shows (a quit, or another entry) keeps the tour for next time.
    void leavingWhileAMarkShowsStoresNothing() {
        FirstStart start;
        start.fixture.showScreen();
        QTRY_VERIFY(start.overlay() && start.overlay()->isVisible());
        start.fixture.removeScreen();
        QApplication::processEvents();
        QVERIFY(!start.stored());
    }

    // A mark whose target is not on screen is passed over, and the tour still ends as done.
    void marksWithoutTargetsArePassedOver() {
        FirstStart start;
        start.fixture.container->get(tutorialKeysProvider).watchFoldersNavKey.attach(nullptr);
        start.fixture.showScreen();
        QTRY_VERIFY(start.overlay() && start.overlay()->isVisible());
        QCOMPARE(start.overlay()->currentIdentifier(), QStringLiteral("DropZone"));
        QTest::mouseClick(start.overlay(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_VERIFY(!start.overlay());
        QTRY_COMPARE(start.stored(), std::optional<bool>(true));
    }
};

SABLEFIN_TEST_MAIN(TutorialTest)
#include "TutorialTest.moc"
