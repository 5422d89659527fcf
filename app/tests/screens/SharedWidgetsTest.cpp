/*
 * Exercises the shared building blocks used across screens: duration scaling, format colours,
 * themes, icon fonts, elided labels, the snack bar presenter, the confirmation dialog and the
 * Navigator's page stack. Widgets that need settling are polled with QTRY or watched through
 * QPointer, which turns null when the widget is deleted, so disposal is observed without keeping a
 * dangling pointer. Confirmation tests start `ConfirmDialog::ask` in a coroutine and find the open
 * dialog among the top-level widgets.
 */
#include "core/state/ProviderContainer.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppConstants.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/ConfirmDialog.hpp"
#include "shared/widgets/ElidedLabel.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "shared/widgets/SnackBarWidget.hpp"
#include "shared/widgets/UiTiming.hpp"

#include "core/async/Tasks.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace app;
using namespace app::testing;

namespace {

// The page has no parent. The navigator that receives it owns it from then on.
QWidget* page(const char* name) {
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Returns the first visible ConfirmDialog among top-level widgets, or null when none is open.
// `ask` opens its dialog asynchronously, so callers poll this with QTRY.
ConfirmDialog* openConfirmDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ConfirmDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace

class SharedWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    void durationsFollowTheScale_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<int>("expected");
        // At scale 1.0 the snack bar lasts 4000 ms.
        QTest::newRow("product") << 1.0 << UiTiming::kSnackBar << 4000;
        QTest::newRow("tests") << 0.01 << UiTiming::kSplashMinimum << 20;
        // The scaled value is not a whole number and rounds to 3 ms.
        QTest::newRow("rounds") << 0.01 << UiTiming::kFadeOut << 3;
        QTest::newRow("zero") << 0.0 << UiTiming::kFadeIn << 0;
        // A negative scale gives 0, not a negative duration.
        QTest::newRow("negative scale clamps to zero") << -2.0 << UiTiming::kFadeIn << 0;
    }
    void durationsFollowTheScale() {
        QFETCH(double, scale);
        QFETCH(int, nominal);
        QFETCH(int, expected);
        const double before = UiTiming::scale();
        UiTiming::setScale(scale);
        const int got = UiTiming::ms(nominal);
        // The scale is restored before any compare, because a failing QCOMPARE returns at once and
        // would otherwise leave the changed scale for later tests.
        UiTiming::setScale(before);
        QCOMPARE(got, expected);
        QCOMPARE(UiTiming::scale(), before);
    }

    void formatColours_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("AVIF") << "AVIF" << QRgb(0xFF2196F3);
        QTest::newRow("webp any case") << "webp" << QRgb(0xFF9C27B0);
        QTest::newRow("PNG") << "Png" << QRgb(0xFF009688);
        QTest::newRow("JPEG") << "JPEG" << QRgb(0xFFFF9800);
        // "jpg" and "JPEG" share a colour, and names match in any case.
        QTest::newRow("jpg") << "jpg" << QRgb(0xFFFF9800);
        QTest::newRow("HEIC falls back to blue") << "HEIC" << QRgb(0xFF2196F3);
        QTest::newRow("empty falls back to blue") << "" << QRgb(0xFF2196F3);
        // A leading space is not trimmed, so " png" falls back like an unknown name.
        QTest::newRow("no trimming") << " png" << QRgb(0xFF2196F3);
    }
    void formatColours() {
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        QCOMPARE(AppConstants::getFormatColor(label).rgba(), colour);
    }

    void twoThemesAreEqualAndSeparate() {
        Theme first = AppTheme::lightTheme();
        const Theme second = AppTheme::lightTheme();
        QVERIFY(first == second);
        // `lightTheme()` returns a new value on each call. The two are equal yet separate objects,
        // so changing one leaves the other intact.
        QVERIFY(&first != &second);
        first.palette.setColor(QPalette::Window, Qt::red);
        QVERIFY(!(first == second));
        QCOMPARE(second.palette.color(QPalette::Window).rgba(), AppTheme::kPageBackground);
        QVERIFY(second.styleSheet.contains(QLatin1String("QPushButton[variant=\"filled\"]")));
    }

    void theIconFontsAreBundled() {
        QVERIFY(AppTheme::iconFontsLoaded());
        // A ligature draws one glyph: the icon's text is far narrower than the word.
        const QFontMetrics icon(QFont(QString::fromLatin1(AppTheme::kIconsFilled), 22));
        const QFontMetrics text(AppTheme::font(TextStyle::bodyMedium));
        // A 22-point icon glyph stays within 30 pixels, while the same word in body text runs past
        // 60.
        QVERIFY(icon.horizontalAdvance(QStringLiteral("folder_special")) <= 30);
        QVERIFY(text.horizontalAdvance(QStringLiteral("folder_special")) > 60);
    }

    void aLabelTooNarrowEndsInAnEllipsis() {
        ElidedLabel label(QStringLiteral("Sablefin image compression"));
        label.resize(1000, 30);
        QCOMPARE(label.shownText(), label.text());
        label.resize(60, 30);
        QVERIFY(label.shownText().endsWith(QChar(0x2026)));
        // Only the shown text is cut. `text()` keeps the full string.
        QCOMPARE(label.text(), QStringLiteral("Sablefin image compression"));
    }

    void aSnackBarShowsForItsTimeAndANewOneReplacesIt() {
        ScreenTestScope scope;
        QWidget host;
        host.resize(1100, 750);
        host.show();
        SnackBarPresenter presenter;
        presenter.setHost(&host);
        QSignalSpy hidden(&presenter, &SnackBarPresenter::hidden);

        presenter.show(QStringLiteral("First"), SnackBarKind::success);
        // QPointer turns null when the presenter deletes the widget, which is how the replacement
        // is detected below.
        QPointer<SnackBar> first = presenter.widget();
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("First"));
        QCOMPARE(first->property("kind").toString(), QStringLiteral("success"));
        // Bottom centre of the host.
        QVERIFY(qAbs(first->geometry().center().x() - host.width() / 2) <= 1);
        QVERIFY(first->geometry().bottom() < host.height());

        presenter.show(QStringLiteral("Second"), SnackBarKind::error);
        QVERIFY(!first);  // replaced, not stacked
        QCOMPARE(presenter.currentText(), QStringLiteral("Second"));
        QCOMPARE(presenter.currentKind(), std::optional(SnackBarKind::error));

        // 4 s at the test scale; the first one's timer must not end the second early.
        QTRY_COMPARE(hidden.count(), 1);
        QVERIFY(!presenter.isShowing());
        QVERIFY(!presenter.widget());
    }

    void aSnackBarWithoutHostStillRecords() {
        ScreenTestScope scope;
        SnackBarPresenter presenter;
        QSignalSpy shown(&presenter, &SnackBarPresenter::shown);
        presenter.show(QStringLiteral("Saved"), SnackBarKind::success);
        // Without a host, nothing is drawn, but `shown` is still emitted and the text is still
        // recorded.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(presenter.currentText(), QStringLiteral("Saved"));
    }

    void theConfirmationAnswersWhatWasPressed_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("action") << "confirmAction" << true;
        QTest::newRow("cancel") << "confirmCancel" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void theConfirmationAnswersWhatWasPressed() {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        std::optional<bool> result;
        // The lambda takes `result` by reference. This is valid because `result` lives until the
        // end of this test, after the coroutine has written it.
        launch([](QWidget* p, std::optional<bool>& out) -> QCoro::Task<void> {
            out = co_await ConfirmDialog::ask(p, {QStringLiteral("Clear History"), QStringLiteral("Sure?"),
                                                  QStringLiteral("Clear")});
        }(&parent, result));
        QTRY_VERIFY(openConfirmDialog());
        ConfirmDialog* dialog = openConfirmDialog();
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->actionButton()->text(), QStringLiteral("Clear"));
        QCOMPARE(dialog->actionButton()->property("variant").toString(), QStringLiteral("danger"));
        QVERIFY(dialog->isModal());
        if (press == QLatin1String("escape")) {
            // Escape closes the dialog in the same way as Cancel and answers false.
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(press), Qt::LeftButton);
        }
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, answer);
    }

    void aConfirmationWhoseParentGoesAnswersNo() {
        auto* parent = new QWidget;
        parent->show();
        std::optional<bool> result;
        launch([](QWidget* p, std::optional<bool>& out) -> QCoro::Task<void> {
            out = co_await ConfirmDialog::ask(p, {QStringLiteral("Clear History"), QStringLiteral("Sure?"),
                                                  QStringLiteral("Clear")});
        }(parent, result));
        QTRY_VERIFY(openConfirmDialog());
        // Deleting the parent takes its child dialog with it, and the pending `ask` must then
        // settle to false.
        delete parent;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
    }

    void replacingDisposesTheLeftPageAndPoppingReturns() {
        ScreenTestScope scope;
        Navigator navigator;
        navigator.resize(1100, 750);
        navigator.show();
        QPointer<QWidget> splash = page("splash");
        navigator.setHome(splash);
        QCOMPARE(navigator.current(), splash.data());

        QPointer<QWidget> main = page("main");
        QSignalSpy finished(&navigator, &Navigator::transitionFinished);
        // `current()` switches at once and the depth stays 1, while the old page is deleted only
        // when the fade ends.
        navigator.replaceWithFade(main);
        QCOMPARE(navigator.current(), main.data());
        QCOMPARE(navigator.depth(), 1);
        QTRY_VERIFY(!splash);  // disposed once the fade ends
        // The new page is sized to fill the navigator.
        QCOMPARE(main->geometry(), navigator.rect());

        QPointer<QWidget> about = page("about");
        navigator.push(new FullPage(QStringLiteral("About"), about));
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(main);
        auto* full = qobject_cast<FullPage*>(navigator.current());
        QVERIFY(full);
        // The back button pops the FullPage, and its content is deleted once the pop finishes.
        QTest::mouseClick(full->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(navigator.current(), main.data());
        QTRY_VERIFY(!about);
        QVERIFY(main->isVisible());

        navigator.pop();  // the last page stays
        QCOMPARE(navigator.current(), main.data());
    }

    void aNewTransitionFinishesTheRunningOne() {
        // A second replacement arriving mid-fade is what triggers finishing the first fade early.
        ScreenTestScope scope(1.0);  // real durations: the second call comes mid-fade
        Navigator navigator;
        navigator.resize(400, 300);
        navigator.show();
        QPointer<QWidget> first = page("first");
        navigator.setHome(first);
        QPointer<QWidget> second = page("second");
        navigator.replaceWithFade(second);
        QVERIFY(navigator.isAnimating());
        QPointer<QWidget> third = page("third");
        navigator.replaceWithFade(third);
        // The running fade was ended at once, so its outgoing page is already deleted when the
        // next fade starts.
        QVERIFY(!first);  // the first fade was finished at once
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.current(), third.data());
        QVERIFY(second);  // the second goes when the running fade ends
        // The second page leaves only when the new fade ends at its full length, hence the longer
        // 5-second timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!second, 5000);
    }
};

SABLEFIN_TEST_MAIN(SharedWidgetsTest)
#include "SharedWidgetsTest.moc"
