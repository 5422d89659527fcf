/*
 * Tests for the FeedbackSubmission model. They check the fixed order, wire names and display
 * labels of FeedbackType, and the exact compact JSON row a submission writes, including key order
 * and a null e-mail. They also check how fromForm trims form input, turns a blank e-mail into
 * none, and fills in the application version from the build settings and the running platform.
 */
#include "core/services/ServiceBuildSettings.hpp"
#include "features/feedback/models/FeedbackSubmission.hpp"

#include <QTest>

using namespace app;

// Registering the enum lets it serve as a QTest data column.
Q_DECLARE_METATYPE(app::FeedbackType)

class FeedbackSubmissionTest : public QObject {
    Q_OBJECT

private slots:
    // The enum values equal their positions, 0 to 2. Each wire name maps back to its type, while a
    // display label is not accepted as a name.
    void typesKeepTheirOrderNamesAndLabels() {
        QCOMPARE(kFeedbackTypes.size(), std::size_t(3));
        const QStringList names{QStringLiteral("bug"), QStringLiteral("feature"), QStringLiteral("general")};
        const QStringList labels{QStringLiteral("Bug Report"), QStringLiteral("Feature Request"),
                                 QStringLiteral("General Feedback")};
        for (std::size_t i = 0; i < kFeedbackTypes.size(); ++i) {
            QCOMPARE(int(kFeedbackTypes[i]), int(i));
            QCOMPARE(feedbackTypeName(kFeedbackTypes[i]), names[qsizetype(i)]);
            QCOMPARE(feedbackTypeLabel(kFeedbackTypes[i]), labels[qsizetype(i)]);
            QCOMPARE(feedbackTypeFromName(names[qsizetype(i)]), std::optional<FeedbackType>(kFeedbackTypes[i]));
        }
        QCOMPARE(feedbackTypeFromName(QStringLiteral("Bug Report")), std::optional<FeedbackType>());
    }

    // Each row fixes the whole output: keys in the order email, feedback_type, title, description,
    // app_version, platform; null for no e-mail; the ü written unescaped in the bytes.
    void rowKeepsItsKeyOrderAndWritesNoEmailAsNull_data() {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<FeedbackType>("type");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("bug with an e-mail")
            << std::optional<QString>(QStringLiteral("a@b.example")) << FeedbackType::bug
            << QByteArray(R"({"email":"a@b.example","feedback_type":"bug","title":"T","description":"D ü","app_version":"2.0.1","platform":"linux"})");
        QTest::newRow("feature without an e-mail")
            << std::optional<QString>() << FeedbackType::feature
            << QByteArray(R"({"email":null,"feedback_type":"feature","title":"T","description":"D ü","app_version":"2.0.1","platform":"linux"})");
        QTest::newRow("general") << std::optional<QString>() << FeedbackType::general
                                 << QByteArray(R"({"email":null,"feedback_type":"general","title":"T","description":"D ü","app_version":"2.0.1","platform":"linux"})");
    }
    void rowKeepsItsKeyOrderAndWritesNoEmailAsNull() {
        QFETCH(std::optional<QString>, email);
        QFETCH(FeedbackType, type);
        QFETCH(QByteArray, expected);
        const FeedbackSubmission submission(email, type, QStringLiteral("T"), QStringLiteral("D ü"),
                                            QStringLiteral("2.0.1"), QStringLiteral("linux"));
        // dump with no indent gives the compact form, with no spaces, that is compared byte for
        // byte.
        QCOMPARE(QByteArray::fromStdString(submission.toJson().dump()), expected);
    }

    void formFieldsAreTrimmedAndAnEmptyEmailIsNone_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("empty") << "" << std::optional<QString>();
        QTest::newRow("blanks only") << " \t\n " << std::optional<QString>();
        QTest::newRow("padded") << "  me@x.example \n" << std::optional<QString>(QStringLiteral("me@x.example"));
    }
    // Title and description lose leading and trailing whitespace, newlines included. An e-mail of
    // only whitespace is stored as none, and a padded one is trimmed.
    void formFieldsAreTrimmedAndAnEmptyEmailIsNone() {
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, stored);
        const FeedbackSubmission submission = FeedbackSubmission::fromForm(
            email, FeedbackType::bug, QStringLiteral("  Crash on drop \n"), QStringLiteral("\n It stops.  "));
        QCOMPARE(submission.email(), stored);
        QCOMPARE(submission.title(), QStringLiteral("Crash on drop"));
        QCOMPARE(submission.description(), QStringLiteral("It stops."));
        QCOMPARE(submission.appVersion(), QString::fromUtf8(buildsettings::kApplicationVersion));
        // The stored version equals the build setting and must not contain '+', so the build
        // setting itself must have none.
        QVERIFY(!submission.appVersion().contains(QLatin1Char('+')));
    }

    // On systems other than Linux and macOS only the check below runs, which ties the JSON field
    // to the platform() getter.
    void platformNamesTheRunningSystem() {
        const FeedbackSubmission submission =
            FeedbackSubmission::fromForm({}, FeedbackType::general, QStringLiteral("t"), QStringLiteral("d"));
#if defined(Q_OS_LINUX)
        QCOMPARE(submission.platform(), QStringLiteral("linux"));
#elif defined(Q_OS_MACOS)
        QCOMPARE(submission.platform(), QStringLiteral("macos"));
#endif
        QCOMPARE(QString::fromStdString(submission.toJson().at("platform").get<std::string>()), submission.platform());
    }
};

QTEST_GUILESS_MAIN(FeedbackSubmissionTest)
#include "FeedbackSubmissionTest.moc"
