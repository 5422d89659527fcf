/*
 * Drives the real feedback screen with key and mouse events against a local HTTP server that plays
 * the backend. The checks cover the validation labels, the posted JSON row, the button's spinner
 * state, the snack bars and the analytics event. Fixture installs the test services, points the
 * service settings at the server unless a case wants no backend, initializes the service, and
 * embeds the screen in a shown window. Widgets are found by object name, and results are read from
 * the server's recorded requests, a spy on the snack bar's shown signal and the recorded
 * analytics. Submission is asynchronous, so outcomes are waited for with QTRY macros.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "features/feedback/screens/FeedbackScreen.hpp"
#include "features/feedback/services/SupabaseService.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/widgets/SnackBar.hpp"
#include "support/HttpTestServer.hpp"
#include "support/RecordingServices.hpp"

#include <memory>
#endif

using namespace app;
using app::testing::await;
using Json = nlohmann::ordered_json;

namespace {

// JSON values are compared as their text, which is also what a failure prints.
QString json(const Json& value) {
    // dump gives compact JSON text, so strings keep their quotes and null prints as null, which
    // lets QCOMPARE tell null apart from an empty string.
    return QString::fromStdString(value.dump());
}

// How the backend behaves for one submission.
enum class Backend { created, refused, serverError, silent, notConfigured };

// A feedback screen in a window with its snack bars, analytics recorded, and a backend on
// 127.0.0.1 that answers as `backend` says.
class Fixture {
public:
    // Order matters here. The scope installs its services into the container first, the snack bar
    // is hosted on the window, and the settings are replaced before initialize is awaited so that
    // initialization sees the server's URL.
    explicit Fixture(Backend backend = Backend::created) {
        scope.install(container);
        container.get(snackBarProvider).setHost(&window);
        switch (backend) {
        case Backend::created:
            server.respondWith(201);
            break;
        case Backend::refused:
            // The refusal comes as a 401 with a JSON message body, and the screen is expected to
            // show its generic failure text rather than this body.
            server.respondWith(401, R"({"message":"new row violates row-level security policy"})");
            break;
        case Backend::serverError:
            server.respondWith(500);
            break;
        case Backend::silent:
            // The request is recorded but never answered, and submissionOutcomes expects the error
            // snack bar within its ten-second wait.
            server.neverAnswer();
            break;
        case Backend::notConfigured:
            // No settings are written for this case, and its table row expects zero requests to
            // reach the server.
            break;
        }
        if (backend != Backend::notConfigured) {
            ServiceSettings settings = testing::servicesOff();
            settings.supabaseUrl = server.url().toString();
            settings.supabaseAnonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.anon.key");
            ServiceSettings::setCurrentForTesting(settings);
        }
        await(SupabaseService::initialize());
        screen = new FeedbackScreen(container, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        // The window has to be shown, because the checks on the error labels and the spinner use
        // isVisible, which is false for any widget in a hidden window.
        window.resize(1100, 750);
        window.show();
    }

    template <typename T>
    T* find(const char* name) const {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            // qFatal ends the whole run, so a renamed widget fails loudly here instead of crashing
            // later on a null pointer.
            qFatal("no %s in the feedback screen", name);
        }
        return child;
    }
    QLineEdit* email() const { return find<QLineEdit>("feedbackEmailField"); }
    QLineEdit* title() const { return find<QLineEdit>("feedbackTitleField"); }
    QPlainTextEdit* description() const { return find<QPlainTextEdit>("feedbackDescriptionField"); }
    QComboBox* typeMenu() const { return find<QComboBox>("feedbackTypeMenu"); }
    QPushButton* submit() const { return find<QPushButton>("feedbackSubmitButton"); }
    QWidget* spinner() const { return find<QWidget>("buttonSpinner"); }
    SnackBarPresenter& snackBar() { return container.get(snackBarProvider); }

    // The message shown under a field, or empty while none shows.
    QString shownError(const char* name) const {
        const QLabel* label = find<QLabel>(name);
        // A hidden label reads as empty even when it still holds text from an earlier message.
        return label->isVisible() ? label->text() : QString();
    }

    // Types as a user would, so that the screen hears every edit.
    void type(const QString& mail, const QString& heading, const QString& text) const {
        QTest::keyClicks(email(), mail);
        QTest::keyClicks(title(), heading);
        description()->setFocus();
        QTest::keyClicks(description(), text);
    }
    void chooseBugReport() const {
        // Keyboard selection is what a user does in the menu, and it reports the choice.
        typeMenu()->setFocus();
        // The current item is General Feedback at index 2 of the three items, so two Up presses
        // reach Bug Report at index 0, as the order checked in
        // theFormStartsEmptyWithGeneralFeedback shows.
        QTest::keyClick(typeMenu(), Qt::Key_Up);
        QTest::keyClick(typeMenu(), Qt::Key_Up);
    }

    // Members are destroyed in reverse order: the window is destroyed first and takes the screen,
    // its child, with it, before the container, server, services and scope it used.
    testing::ScreenTestScope scope;
    testing::RecordingServices services;
    testing::HttpTestServer server;
    ProviderContainer container;
    QWidget window;
    // The screen is not owned here, because the window deletes it as a child.
    FeedbackScreen* screen = nullptr;
};

// The text and kind of the last snack bar shown (it may already be gone: durations are scaled).
struct Snack {
    QString text;
    SnackBarKind kind;
};
Snack lastSnack(const QSignalSpy& shown) {
    // The spy keeps the signal's arguments, the text at index 0 and the kind at index 1, even
    // after the bar itself has gone.
    return {shown.last().at(0).toString(), shown.last().at(1).value<SnackBarKind>()};
}

Json sentRow(const Fixture& f) {
    // Reads the first recorded request, so callers first wait until at least one request has
    // arrived.
    return Json::parse(f.server.requests().first().body.toStdString());
}

}  // namespace

// Lets Backend be used as a QTest data column.
Q_DECLARE_METATYPE(Backend)

class FeedbackScreenTest : public QObject {
    Q_OBJECT

private slots:
    void theFormStartsEmptyWithGeneralFeedback() {
        Fixture f;
        QCOMPARE(f.typeMenu()->currentText(), QStringLiteral("General Feedback"));
        QCOMPARE(f.typeMenu()->count(), 3);
        QCOMPARE(f.typeMenu()->itemText(0), QStringLiteral("Bug Report"));
        QCOMPARE(f.typeMenu()->itemText(1), QStringLiteral("Feature Request"));
        QCOMPARE(f.title()->placeholderText(), QStringLiteral("Brief summary of your feedback"));
        QCOMPARE(f.description()->placeholderText(), QStringLiteral("Please provide as much detail as possible..."));
        QCOMPARE(f.submit()->text(), QStringLiteral("Submit Feedback"));
        QVERIFY(f.submit()->isEnabled());
        QVERIFY(!f.spinner()->isVisible());
    }

    // Messages show only once submitted, and nothing is sent until every field is valid.
    void validationBlocksSendingUntilTheFormIsValid_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("titleError");
        QTest::addColumn<QString>("descriptionError");

        QTest::newRow("untouched form") << "" << "" << "" << "" << "Please enter a title"
                                        << "Please enter a description";
        QTest::newRow("short message") << "" << "Crash" << "   too short" << ""
                                       << "" << "Description must be at least 10 characters";
        QTest::newRow("bad e-mail") << "me.example.com" << "Crash" << "It crashes when I drop a folder."
                                    << "Please enter a valid email" << "" << "";
        QTest::newRow("blank e-mail") << "   " << "Crash" << "It crashes when I drop a folder."
                                      << "Please enter a valid email" << "" << "";
        QTest::newRow("good input") << " me@example.com " << "Crash" << "It crashes when I drop a folder." << ""
                                    << "" << "";
    }
    void validationBlocksSendingUntilTheFormIsValid() {
        QFETCH(QString, email);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, emailError);
        QFETCH(QString, titleError);
        QFETCH(QString, descriptionError);
        Fixture f;
        // Typing alone must not show any message; messages appear only once submit is clicked.
        f.type(email, title, description);
        // Not while typing.
        QCOMPARE(f.shownError("feedbackTitleError"), QString());
        QCOMPARE(f.shownError("feedbackDescriptionError"), QString());

        QTest::mouseClick(f.submit(), Qt::LeftButton);

        QCOMPARE(f.shownError("feedbackEmailError"), emailError);
        QCOMPARE(f.shownError("feedbackTitleError"), titleError);
        QCOMPARE(f.shownError("feedbackDescriptionError"), descriptionError);
        const bool valid = emailError.isEmpty() && titleError.isEmpty() && descriptionError.isEmpty();
        if (!valid) {
            // The button stays enabled after failed validation, because nothing is in flight.
            QVERIFY(f.submit()->isEnabled());
            // Processing pending events gives any queued send a chance to run, so the zero-request
            // check is not won merely by timing.
            QCoreApplication::processEvents();
            QCOMPARE(f.server.requests().size(), 0);
            QVERIFY(!f.snackBar().isShowing());
            return;
        }
        QTRY_COMPARE(f.server.requests().size(), 1);
        const Json row = sentRow(f);
        QCOMPARE(json(row["email"]), json(Json("me@example.com")));
        QCOMPARE(json(row["title"]), json(Json("Crash")));
        QCOMPARE(json(row["description"]), json(Json("It crashes when I drop a folder.")));
        QCOMPARE(json(row["app_version"]), json(Json("1.4.0")));  // the package information, without its build
        QCOMPARE(json(row["platform"]), json(Json("linux")));
    }

    // The outcome of one submission: a green thank-you and an empty form, or the red error
    // with every input kept for another try.
    void submissionOutcomes_data() {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("stored");
        QTest::newRow("201 created") << Backend::created << 1 << true;
        QTest::newRow("401 refused by the access rules") << Backend::refused << 1 << false;
        QTest::newRow("500 server error") << Backend::serverError << 1 << false;
        QTest::newRow("server never answers") << Backend::silent << 1 << false;
        QTest::newRow("no backend in this build") << Backend::notConfigured << 0 << false;
    }
    void submissionOutcomes() {
        QFETCH(Backend, backend);
        QFETCH(int, requests);
        QFETCH(bool, stored);
        Fixture f(backend);
        QSignalSpy shown(&f.snackBar(), &SnackBarPresenter::shown);
        f.chooseBugReport();
        QCOMPARE(f.typeMenu()->currentText(), QStringLiteral("Bug Report"));
        f.type(QString(), QStringLiteral("Dark mode"), QStringLiteral("Please add a dark mode."));

        QTest::mouseClick(f.submit(), Qt::LeftButton);
        // A busy button is only expected when a request actually goes out.
        if (requests > 0) {
            // One submission at a time: the button is the spinner until the answer.
            QVERIFY(!f.submit()->isEnabled());
            QVERIFY(f.spinner()->isVisible());
            QCOMPARE(f.submit()->text(), QString());
        }

        // The ten-second limit leaves room for the silent backend, which never replies.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
        QCOMPARE(f.server.requests().size(), requests);
        QVERIFY(f.submit()->isEnabled());
        QVERIFY(!f.spinner()->isVisible());
        QCOMPARE(f.submit()->text(), QStringLiteral("Submit Feedback"));
        if (stored) {
            QCOMPARE(lastSnack(shown).text, QStringLiteral("Thank you for your feedback!"));
            QCOMPARE(lastSnack(shown).kind, SnackBarKind::success);
            QCOMPARE(json(sentRow(f)["feedback_type"]), json(Json("bug")));
            QCOMPARE(json(sentRow(f)["email"]), json(Json(nullptr)));
            QCOMPARE(f.title()->text(), QString());
            QCOMPARE(f.description()->toPlainText(), QString());
            // A stored row also resets the type menu to General Feedback.
            QCOMPARE(f.typeMenu()->currentText(), QStringLiteral("General Feedback"));
            // QTRY is used because the analytics event may be recorded after the snack bar
            // appears.
            QTRY_COMPARE(f.services.eventNames(), QStringList{QStringLiteral("feedback_submit")});
            // The analytics parameter holds the menu's display text, "Bug Report", while the row
            // itself carries "bug".
            const AnalyticsParameters expected{{QStringLiteral("feedback_type"), QStringLiteral("Bug Report")}};
            QVERIFY(f.services.analytics->events.first().parameters == expected);
        } else {
            QCOMPARE(lastSnack(shown).text, QStringLiteral("Error: Exception: Failed to submit feedback"));
            QCOMPARE(lastSnack(shown).kind, SnackBarKind::error);
            QCOMPARE(f.title()->text(), QStringLiteral("Dark mode"));
            QCOMPARE(f.description()->toPlainText(), QStringLiteral("Please add a dark mode."));
            QCOMPARE(f.typeMenu()->currentText(), QStringLiteral("Bug Report"));
            // This uses contains rather than equality, because other events may be recorded.
            QVERIFY(!f.services.eventNames().contains(QStringLiteral("feedback_submit")));
        }
        // No validation message after either outcome.
        QCOMPARE(f.shownError("feedbackTitleError"), QString());
        QCOMPARE(f.shownError("feedbackDescriptionError"), QString());
    }

    void aFailedSubmissionCanBeSentAgain() {
        Fixture f(Backend::serverError);
        QSignalSpy shown(&f.snackBar(), &SnackBarPresenter::shown);
        f.type(QStringLiteral("me@example.com"), QStringLiteral("Crash"), QStringLiteral("It crashes at start."));
        QTest::mouseClick(f.submit(), Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 1);

        // respondWith changes the answer for later requests, so the second click on the same
        // fixture succeeds.
        f.server.respondWith(201);
        QTest::mouseClick(f.submit(), Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(lastSnack(shown).text, QStringLiteral("Thank you for your feedback!"));
        QCOMPARE(f.server.requests().size(), 2);
        // The inputs were kept after the failure, so the retry sends exactly the same body.
        QCOMPARE(f.server.requests().at(0).body, f.server.requests().at(1).body);
        // After a success even the e-mail field is emptied.
        QCOMPARE(f.email()->text(), QString());
    }

    void anUnreadableVersionSendsNothing() {
        Fixture f;
        // Making the package information fail means the version can't be read, and the error from
        // that read is shown before anything is sent.
        f.scope.packageInfo->fail = true;
        QSignalSpy shown(&f.snackBar(), &SnackBarPresenter::shown);
        f.type(QString(), QStringLiteral("Crash"), QStringLiteral("It crashes at start."));
        QTest::mouseClick(f.submit(), Qt::LeftButton);

        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(lastSnack(shown).text, QStringLiteral("Error: no package information"));
        QCOMPARE(lastSnack(shown).kind, SnackBarKind::error);
        QCOMPARE(f.server.requests().size(), 0);
        QCOMPARE(f.title()->text(), QStringLiteral("Crash"));
        QVERIFY(f.submit()->isEnabled());
    }

    // Left while sending: no snack bar over the next screen, but a stored row is still logged.
    void leavingWhileSendingShowsNothingButStillLogs() {
        Fixture f;
        QSignalSpy shown(&f.snackBar(), &SnackBarPresenter::shown);
        f.type(QString(), QStringLiteral("Crash"), QStringLiteral("It crashes at start."));
        QTest::mouseClick(f.submit(), Qt::LeftButton);
        // Deleting the screen right after the click stands in for leaving it while the request is
        // still in flight.
        delete f.screen;

        QTRY_COMPARE(f.server.requests().size(), 1);
        QTRY_COMPARE(f.services.eventNames(), QStringList{QStringLiteral("feedback_submit")});
        // The row is still sent and logged, but no snack bar is shown for a screen that no longer
        // exists.
        QVERIFY(shown.isEmpty());
    }
};

SABLEFIN_TEST_MAIN(FeedbackScreenTest)
#include "FeedbackScreenTest.moc"
