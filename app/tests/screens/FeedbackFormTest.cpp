/*
 * Checks the feedback form's logic without any widgets. validate maps an e-mail, title and
 * description to an optional message per field, and isValid has to agree with all three being
 * empty. submission turns the form into a trimmed row that carries the app version and the
 * platform. failureMessage renders a refused-submission error as one line.
 */
#include "features/feedback/screens/FeedbackForm.hpp"

#include <QTest>

using namespace app;

namespace {

using Message = std::optional<QString>;

// Table rows use kNone for "no message", so every message column holds the same Message type.
const Message kNone = std::nullopt;

}  // namespace

// Registering std::optional<QString> lets QTest keep it in a data column and read it back with
// QFETCH.
Q_DECLARE_METATYPE(Message)

class FeedbackFormTest : public QObject {
    Q_OBJECT

private slots:
    void validationMessages_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<Message>("emailMessage");
        QTest::addColumn<Message>("titleMessage");
        QTest::addColumn<Message>("descriptionMessage");

        const Message emailBad = QStringLiteral("Please enter a valid email");
        const Message noTitle = QStringLiteral("Please enter a title");
        const Message noDescription = QStringLiteral("Please enter a description");
        const Message shortDescription = QStringLiteral("Description must be at least 10 characters");

        // An empty e-mail gets no message, because the address is optional, while the empty title
        // and description both do.
        QTest::newRow("untouched form") << "" << "" << "" << kNone << noTitle << noDescription;
        QTest::newRow("blank title and description") << "" << " \t " << "\n  \n" << kNone << noTitle << noDescription;
        // The description is measured after trimming: "   abcdefghi   " trims to nine characters,
        // one short of the ten-character minimum, so it fails.
        QTest::newRow("nine letters inside blanks") << "" << "Crash" << "   abcdefghi   " << kNone << kNone
                                                    << shortDescription;
        QTest::newRow("ten letters pass") << "" << "Crash" << "abcdefghij" << kNone << kNone << kNone;
        // UTF-16 code units: one emoji outside the BMP counts twice.
        QTest::newRow("eight letters and a two-unit emoji") << "" << "Crash" << QString::fromUtf8("abcdefgh\U0001F600")
                                                            << kNone << kNone << kNone;
        // A blank e-mail is not treated as absent: "   " gets the e-mail message, while the empty
        // string in the rows above gets none.
        QTest::newRow("blank e-mail is checked as typed") << "   " << "Crash" << "It crashes on start." << emailBad
                                                          << kNone << kNone;
        QTest::newRow("e-mail without @") << "me.example.com" << "Crash" << "It crashes on start." << emailBad
                                          << kNone << kNone;
        // Surrounding blanks are ignored by the e-mail check, so this padded address passes.
        QTest::newRow("e-mail with blanks around it") << "  me@example.com " << "Crash" << "It crashes on start."
                                                      << kNone << kNone << kNone;
        // "nobody" lacks an @, the title is empty, and "short" has five characters, so all three
        // messages appear together.
        QTest::newRow("every field wrong") << "nobody" << "" << "short" << emailBad << noTitle << shortDescription;
    }
    void validationMessages() {
        QFETCH(QString, email);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(Message, emailMessage);
        QFETCH(Message, titleMessage);
        QFETCH(Message, descriptionMessage);

        // The type is fixed at general, because only the three text fields vary in this table.
        const FeedbackFormErrors errors = FeedbackForm::validate({email, title, description, FeedbackType::general});
        QCOMPARE(errors.email, emailMessage);
        QCOMPARE(errors.title, titleMessage);
        QCOMPARE(errors.description, descriptionMessage);
        QCOMPARE(errors.isValid(), !emailMessage && !titleMessage && !descriptionMessage);
    }

    void submissionIsTrimmedAndNamesThisPlatform_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<Message>("sentEmail");
        QTest::newRow("no e-mail is sent as none") << "" << kNone;
        QTest::newRow("e-mail trimmed") << "  me@example.com\t" << Message(QStringLiteral("me@example.com"));
    }
    void submissionIsTrimmedAndNamesThisPlatform() {
        QFETCH(QString, email);
        QFETCH(Message, sentEmail);
        // The title and description are padded with spaces and newlines so the row can show that
        // both are trimmed.
        const FeedbackSubmission row = FeedbackForm::submission(
            {email, QStringLiteral("  Dark mode "), QStringLiteral("\n Please add a dark mode. \n"), FeedbackType::bug},
            QStringLiteral("2.3.1"));
        QCOMPARE(row.email(), sentEmail);
        QCOMPARE(row.feedbackType(), FeedbackType::bug);
        QCOMPARE(row.title(), QStringLiteral("Dark mode"));
        QCOMPARE(row.description(), QStringLiteral("Please add a dark mode."));
        QCOMPARE(row.appVersion(), QStringLiteral("2.3.1"));
        QCOMPARE(row.platform(), QStringLiteral("linux"));
        // An absent e-mail has to read as JSON null in the serialized row, and a present one as a
        // non-null value.
        QCOMPARE(row.toJson()["email"].is_null(), !sentEmail.has_value());
    }

    void aRefusedRowReadsAsOneErrorLine() {
        // The refused error reads as "Error: Exception: " followed by the text, which is also the
        // snack-bar text expected by the screen test.
        QCOMPARE(FeedbackForm::failureMessage(FeedbackForm::refusedSubmissionError()),
                 QStringLiteral("Error: Exception: Failed to submit feedback"));
    }
};

// A GUI-less main is enough, since none of these checks create a widget.
QTEST_GUILESS_MAIN(FeedbackFormTest)
#include "FeedbackFormTest.moc"
