/*
 * Qt Test cases for the About screen: its version chip, the update check and the dialogs it shows,
 * its link rows, the feedback entry, the privacy page and how the feature tiles are laid out.
 * Fixture installs the service and screen test scopes in a provider container, then shows a
 * navigator with a home page and the About page pushed over it. For update tests, a local HTTP
 * server serves a feed built by appcastWith, and feedAt points the update service at it. Tests
 * find widgets by object name and check what the fake URL opener records in its asked and launched
 * lists.
 */
#include "core/services/UpdateService.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/settings/screens/AboutScreen.hpp"
#include "features/settings/screens/LinkRow.hpp"
#include "features/settings/screens/PrivacyPolicyScreen.hpp"
#include "features/settings/screens/UpdateDialogs.hpp"
#include "features/settings/screens/UpdateResultDialog.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "screens/support/TestMain.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"
#include "support/HttpTestServer.hpp"
#include "support/ServiceTestScope.hpp"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

using namespace app;

namespace {

// Keeps the build's About data but sets a fixed website and support address, so the link tests can
// expect exact URLs, including the mailto: form of the address.
AboutInfo maker() {
    AboutInfo info = AboutInfo::fromBuild();
    info.websiteUrl = QUrl(QStringLiteral("https://sablefin.example"));
    info.supportEmail = QStringLiteral("help@sablefin.example");
    return info;
}

// Builds a feed with one item whose title, download URL and short version string all carry the
// given version, so 1.5.0 yields a zip URL ending in -1.5.0.zip. The description holds HTML
// release notes that the newer-version dialog shows.
QByteArray appcastWith(const QString& version) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
           "<title>Version " + version.toUtf8() + "</title>"
           "<description><![CDATA[<p>Faster AVIF</p><img src=\"file:///etc/hostname\">]]></description>"
           "<enclosure url=\"https://sablefin.example/Sablefin-" + version.toUtf8() + ".zip\" sparkle:shortVersionString=\"" +
           version.toUtf8() + "\"/></item></channel></rss>";
}

/// A stack of the home page and the About page pushed over it, with the feed at `feed`.
struct Fixture {
    // Declared first so the service settings exist before the scope and container are set up, and
    // are destroyed after everything that uses them.
    testing::ServiceTestScope services;
    testing::ScreenTestScope scope;
    ProviderContainer container;
    // Declared after the container, so it and its pages are destroyed before the container.
    std::unique_ptr<Navigator> navigator;
    QWidget* home = new QWidget;
    AboutScreen* about = nullptr;

    // Installs the fakes on the container before the screen is created, so the screen reads from
    // them. It then waits for the window to be exposed and the push animation to finish, so clicks
    // land on settled widgets and the stack depth is 2.
    explicit Fixture(ServiceSettings settings = testing::servicesOff()) : services(std::move(settings)) {
        scope.install(container);
        navigator = std::make_unique<Navigator>();
        navigator->resize(1200, 900);
        navigator->setHome(home);
        about = new AboutScreen(container, maker());
        navigator->push(new FullPage(QStringLiteral("About Sablefin"), about));
        navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
        QTRY_VERIFY(!navigator->isAnimating());
    }

    // Searches only under the About screen, by object name. A missing name aborts the whole test
    // run through qFatal instead of failing a single row.
    template <typename T = QWidget>
    T* find(const char* name) const {
        T* found = about->findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no widget %s", name);
        }
        return found;
    }
    QString chip() const { return find<QLabel>("versionChip")->text(); }
};

// Leaves the other services off and changes only the feed URL. Dialog messages compare the feed's
// version with the running 1.4.0.
ServiceSettings feedAt(const QUrl& url) {
    ServiceSettings settings = testing::servicesOff();  // running version 1.4.0
    settings.updateFeedUrl = url.toString();
    return settings;
}

}  // namespace

class AboutScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    void versionChipShowsLoadingThenTheVersion() {
        testing::ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        // The fake reports version 1.2, build 34. The chip shows this as "v1.2 (34)", while
        // versionText gives the same text without the leading v.
        scope.packageInfo->version = {QStringLiteral("1.2"), QStringLiteral("34")};
        AboutScreen about(container, maker());
        // The first build shows the text before the version is read.
        QCOMPARE(about.findChild<QLabel*>("versionChip")->text(), QStringLiteral("vLoading..."));
        QTRY_COMPARE(about.findChild<QLabel*>("versionChip")->text(), QStringLiteral("v1.2 (34)"));
        QCOMPARE(about.versionText(), QStringLiteral("1.2 (34)"));
    }

    void anUnreadableVersionKeepsLoading() {
        testing::ScreenTestScope scope;
        ProviderContainer container;
        scope.install(container);
        // Makes the version read fail. One event pass lets the failure arrive, and the chip still
        // shows the loading text.
        scope.packageInfo->fail = true;
        AboutScreen about(container, maker());
        QCoreApplication::processEvents();
        QCOMPARE(about.findChild<QLabel*>("versionChip")->text(), QStringLiteral("vLoading..."));
    }

    // The kind column picks what the server returns: a newer feed, the same version, HTML that is
    // not a feed, or no server at all.
    void eachUpdateResultHasItsDialog_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("newer") << "newer" << "A new version of Sablefin is available!"
                               << "Sablefin 1.5.0 is now available — you have 1.4.0";
        QTest::newRow("same") << "same" << "You're up to date!" << "Sablefin 1.4.0 is currently the newest";
        QTest::newRow("broken feed") << "broken" << "Update Error!" << "The update feed is malformed";
        QTest::newRow("unreachable") << "unreachable" << "Update Error!" << "could not be read";
    }
    void eachUpdateResultHasItsDialog() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, messagePart);
        testing::HttpTestServer server;
        if (kind == "newer") {
            server.respondWith(200, appcastWith(QStringLiteral("1.5.0")), "application/rss+xml");
        } else if (kind == "same") {
            server.respondWith(200, appcastWith(QStringLiteral("1.4.0")), "application/rss+xml");
        } else if (kind == "broken") {
            server.respondWith(200, "<html>not a feed", "text/html");
        }
        // In the unreachable case, the feed points at a closed local port, so the request fails to
        // connect instead of getting an HTTP reply.
        const QUrl feed = kind == "unreachable"
                              ? QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(testing::HttpTestServer::closedPort()))
                              : server.url(QStringLiteral("/appcast.xml"));
        Fixture fixture(feedAt(feed));
        QPushButton* check = fixture.find<QPushButton>("checkUpdatesButton");
        QTest::mouseClick(check, Qt::LeftButton);
        // The button is still enabled right after the click, while the check runs.
        QVERIFY(check->isEnabled());
        UpdateDialogs& dialogs = fixture.container.get(updateDialogsProvider);
        // The dialog is created after the feed arrives, so the test waits for the shared
        // UpdateDialogs to report a current one.
        QTRY_VERIFY(dialogs.current());
        UpdateResultDialog* dialog = dialogs.current();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>("updateDialogTitle")->text(), title);
        const QString message = dialog->findChild<QLabel*>("updateDialogMessage")->text();
        QVERIFY2(message.contains(messagePart), qPrintable(message));

        // Only a newer version shows release notes and two buttons, and accepting opens the feed's
        // download URL. Every other result shows a single OK button, which closes the dialog and
        // opens nothing.
        if (kind == "newer") {
            QVERIFY(dialog->findChild<QWidget*>("updateDialogNotes"));
            QCOMPARE(dialog->rejectButton()->text(), QStringLiteral("Remind Me Later"));
            QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("Download Update"));
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            QTRY_COMPARE(fixture.scope.urlOpener->launched,
                         QList<QUrl>{QUrl(QStringLiteral("https://sablefin.example/Sablefin-1.5.0.zip"))});
        } else {
            QVERIFY(!dialog->rejectButton());
            QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("OK"));
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            QTRY_VERIFY(!dialogs.current());
            QVERIFY(fixture.scope.urlOpener->launched.isEmpty());
        }
    }

    void aBackgroundCheckShowsADialogOnlyForANewerVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer") << "1.5.0" << true;
        QTest::newRow("same") << "1.4.0" << false;
    }
    void aBackgroundCheckShowsADialogOnlyForANewerVersion() {
        QFETCH(QString, version);
        QFETCH(bool, shown);
        testing::HttpTestServer server;
        server.respondWith(200, appcastWith(version), "application/rss+xml");
        Fixture fixture(feedAt(server.url(QStringLiteral("/appcast.xml"))));
        UpdateDialogs& dialogs = fixture.container.get(updateDialogsProvider);
        // Runs the background update check to completion. A dialog appears only when the feed is
        // newer than 1.4.0, so the same version stays silent.
        testing::await(UpdateService::initialize());
        QCOMPARE(dialogs.current() != nullptr, shown);
    }

    void linksGoThroughTheUrlOpener_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("canOpen");
        QTest::newRow("web site") << QByteArray("websiteLink") << QUrl("https://sablefin.example") << true;
        QTest::newRow("mail") << QByteArray("supportLink") << QUrl("mailto:help@sablefin.example") << true;
        // When the opener cannot handle mailto, the link is still asked about but never launched.
        QTest::newRow("no mail program: asked, not opened") << QByteArray("supportLink")
                                                           << QUrl("mailto:help@sablefin.example") << false;
    }
    void linksGoThroughTheUrlOpener() {
        QFETCH(QByteArray, row);
        QFETCH(QUrl, url);
        QFETCH(bool, canOpen);
        Fixture fixture;
        fixture.scope.urlOpener->canOpen = canOpen;
        QTest::mouseClick(fixture.find<LinkRow>(row.constData()), Qt::LeftButton);
        QTRY_COMPARE(fixture.scope.urlOpener->asked, QList<QUrl>{url});
        QCOMPARE(fixture.scope.urlOpener->launched, canOpen ? QList<QUrl>{url} : QList<QUrl>{});
        // Following a link leaves the About page where it is, with the stack still two deep.
        QCOMPARE(fixture.navigator->depth(), 2);
    }

    void sendFeedbackSelectsTheFeedbackEntryAndCloses() {
        Fixture fixture;
        // Starts from the settings entry, so the later value of 3 shows that the click changed the
        // selection.
        fixture.container.get(selectedNavIndexProvider).setState(navIndex::kSettings);
        QTest::mouseClick(fixture.find<LinkRow>("feedbackLink"), Qt::LeftButton);
        QCOMPARE(fixture.container.read(selectedNavIndexProvider), 3);
        // The click also pops the About page, leaving only the home page.
        QTRY_COMPARE(fixture.navigator->depth(), 1);
        QCOMPARE(fixture.navigator->current(), fixture.home);
    }

    // The privacy page opens as a third page, and each goBack pops one page until only home is
    // left.
    void privacyPolicyOpensAboveAboutAndBackReturns() {
        Fixture fixture;
        QTest::mouseClick(fixture.find<LinkRow>("privacyLink"), Qt::LeftButton);
        QTRY_COMPARE(fixture.navigator->depth(), 3);
        auto* page = qobject_cast<FullPage*>(fixture.navigator->current());
        QVERIFY(page && qobject_cast<PrivacyPolicyScreen*>(page->content()));
        QCOMPARE(page->findChild<QLabel*>("privacyLastUpdated")->text(), QStringLiteral("Last updated: February 2, 2026"));
        page->goBack();
        QTRY_COMPARE(fixture.navigator->depth(), 2);
        QVERIFY(qobject_cast<FullPage*>(fixture.navigator->current())->content() == fixture.about);
        qobject_cast<FullPage*>(fixture.navigator->current())->goBack();
        QTRY_COMPARE(fixture.navigator->depth(), 1);
    }

    // At 500 the tiles form one column, and at 501 they form two. The 652 row checks the upper
    // width.
    void featureTilesStandOneUnderTheOtherAtFiveHundredOrLess_data() {
        QTest::addColumn<int>("tilesWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("500") << 500 << 1;
        QTest::newRow("501") << 501 << 2;
        QTest::newRow("652, the widest column") << 652 << 2;
    }
    void featureTilesStandOneUnderTheOtherAtFiveHundredOrLess() {
        QFETCH(int, tilesWidth);
        QFETCH(int, columns);
        Fixture fixture;
        QWidget* tiles = fixture.find("featureTiles");
        // Sets the layout's geometry directly, with the height it asks for at that width, so the
        // tiles are placed without resizing the window.
        tiles->layout()->setGeometry(QRect(0, 0, tilesWidth, tiles->layout()->heightForWidth(tilesWidth)));
        QSet<int> lefts;
        for (QWidget* tile : tiles->findChildren<QWidget*>("featureTile", Qt::FindDirectChildrenOnly)) {
            lefts.insert(tile->x());
            // With two columns, each tile gets half of the width left after a 16-pixel gap. At 501
            // that is (501 - 16) / 2 = 242, using integer division.
            QCOMPARE(tile->width(), columns == 1 ? tilesWidth : (tilesWidth - 16) / 2);
        }
        // Tiles in the same column share an x position, so the number of distinct x values equals
        // the number of columns.
        QCOMPARE(lefts.size(), columns);
    }
};

SABLEFIN_TEST_MAIN(AboutScreenTest)
#include "AboutScreenTest.moc"
