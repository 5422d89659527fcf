/*
 * Table-driven check of UpdateDialogTexts::forResult, which turns one update-check result into a
 * dialog's title, message, download link, button captions and release notes. The rows cover an
 * up-to-date result, a newer version with a web download, a non-web download that falls back to
 * the release page, a newer version with no web link at all, and failures with and without a
 * reason. An empty reject caption stands for a dialog with a single button.
 */
#include "features/settings/screens/UpdateDialogTexts.hpp"

#include <QTest>

using namespace app;

namespace {

// Builds an updateAvailable result going from 1.4.0 to 1.5.0 with release notes. Only the two
// links vary between the rows that use it.
UpdateCheckResult available(QUrl download, QUrl info) {
    UpdateCheckResult result;
    result.status = UpdateCheckStatus::updateAvailable;
    result.currentVersion = QStringLiteral("1.4.0");
    result.latestVersion = QStringLiteral("1.5.0");
    result.releaseNotes = QStringLiteral("<p>Faster AVIF</p>");
    result.downloadUrl = std::move(download);
    result.infoUrl = std::move(info);
    return result;
}

}  // namespace

class UpdateDialogTextsTest : public QObject {
    Q_OBJECT

private slots:
    void eachResultHasItsDialog_data() {
        QTest::addColumn<UpdateCheckResult>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("messagePart");
        QTest::addColumn<QUrl>("download");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("reject");

        // Up to date: nothing to download, and only an OK button.
        UpdateCheckResult same;
        same.status = UpdateCheckStatus::upToDate;
        same.currentVersion = QStringLiteral("1.4.0");
        QTest::newRow("up to date") << same << "You're up to date!" << "Sablefin 1.4.0 is currently the newest"
                                    << QUrl() << "OK" << "";

        const QUrl zip(QStringLiteral("https://sablefin.example/Sablefin-1.5.0.zip"));
        const QUrl page(QStringLiteral("https://sablefin.example/releases/1.5.0"));
        QTest::newRow("newer, with its download") << available(zip, page) << "A new version of Sablefin is available!"
                                                  << "Sablefin 1.5.0 is now available — you have 1.4.0" << zip
                                                  << "Download Update" << "Remind Me Later";
        // The download is a local file: URL, so the expected link is the info page instead, still
        // offered with Download and Remind captions.
        QTest::newRow("a local link in the feed is not offered, the release page is")
            << available(QUrl(QStringLiteral("file:///usr/bin/xterm")), page)
            << "A new version of Sablefin is available!" << "1.5.0" << page << "Download Update" << "Remind Me Later";
        // With a javascript: download and no info page there is nothing to open. The version is
        // still named, but the buttons fall back to a lone OK.
        QTest::newRow("no web link at all: told, nothing to open")
            << available(QUrl(QStringLiteral("javascript:alert(1)")), QUrl())
            << "A new version of Sablefin is available!" << "1.5.0" << QUrl() << "OK" << "";

        // Only the error text is set; the dialog is expected to append it to the error message.
        UpdateCheckResult broken;
        broken.error = QStringLiteral("The update feed is malformed: not RSS");
        QTest::newRow("failed, with the reason") << broken << "Update Error!"
                                                 << "while checking for updates: The update feed is malformed: not RSS"
                                                 << QUrl() << "OK" << "";
        // A default-constructed result is expected to be shown as an error with a generic message.
        QTest::newRow("failed without a reason") << UpdateCheckResult{} << "Update Error!"
                                                 << "An error occurred while checking for updates." << QUrl() << "OK"
                                                 << "";
    }
    void eachResultHasItsDialog() {
        QFETCH(UpdateCheckResult, result);
        QFETCH(QString, title);
        QFETCH(QString, messagePart);
        QFETCH(QUrl, download);
        QFETCH(QString, accept);
        QFETCH(QString, reject);
        const UpdateDialogTexts texts = UpdateDialogTexts::forResult(result);
        QCOMPARE(texts.title, title);
        // The message is only checked to contain its key part, so wording around it can change.
        // QVERIFY2 prints the actual message when the check fails.
        QVERIFY2(texts.message.contains(messagePart), qPrintable(texts.message));
        QCOMPARE(texts.downloadUrl, download);
        QCOMPARE(texts.acceptText, accept);
        QCOMPARE(texts.rejectText, reject);
        // Release notes are expected only for updateAvailable and must be empty for every other
        // status.
        QCOMPARE(texts.releaseNotes.isEmpty(), result.status != UpdateCheckStatus::updateAvailable);
    }
};

QTEST_GUILESS_MAIN(UpdateDialogTextsTest)
#include "UpdateDialogTextsTest.moc"
