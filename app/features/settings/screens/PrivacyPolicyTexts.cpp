/*
 * Turns the service settings into the privacy texts. DataSharing::fromSettings reduces the
 * settings to on/off flags; policy builds the ordered list of section and bullet blocks from those
 * flags and the AboutInfo contact details; analyticsCardText chooses the Settings card's wording.
 * The feedback text, sections 3, 4 and 5 and the bullets under section 5 differ with the flags;
 * the other blocks are the same for every build.
 */
#include "features/settings/screens/PrivacyPolicyTexts.hpp"

#include <QStringList>

namespace app {

DataSharing DataSharing::fromSettings(const ServiceSettings& settings) {
    DataSharing sharing;
    // Usage events need all three analytics values; any one of them empty turns them off.
    sharing.usageEvents = !settings.analyticsCollectUrl.isEmpty() && !settings.analyticsMeasurementId.isEmpty() &&
                          !settings.analyticsApiSecret.isEmpty();
    // Either of the two DSNs is enough to turn crash reports on.
    sharing.crashReports = !settings.crashlyticsDsn.isEmpty() || !settings.sentryDsn.isEmpty();
    // Identifying the user also needs crash reports on, so sendDefaultPii by itself sets nothing.
    sharing.crashReportsIdentifyUser = sharing.crashReports && settings.sendDefaultPii;
    // Feedback needs both the Supabase address and its key.
    sharing.feedback = !settings.supabaseUrl.isEmpty() && !settings.supabaseAnonKey.isEmpty();
    sharing.updateCheck = !settings.updateFeedUrl.isEmpty();
    return sharing;
}

namespace privacytexts {
namespace {

using Kind = PrivacyBlock::Kind;

PrivacyBlock section(QString title, QString body) {
    return {Kind::section, std::move(title), std::move(body)};
}

PrivacyBlock bullet(QString title, QString body) {
    return {Kind::bullet, std::move(title), std::move(body)};
}

// Joins the items that are on with " and ": both flags give the usage-events item, " and ", then
// the crash item; one flag gives just its item. policy only calls this when at least one of the
// two flags is set, so the list is never empty there.
QString analyticsSection(const DataSharing& sharing) {
    QStringList sent;
    if (sharing.usageEvents) {
        sent << QStringLiteral("anonymous usage events (the app being opened, the number of images compressed, "
                               "the preset and quality used, the kind of feedback sent)");
    }
    if (sharing.crashReports) {
        // Crash text follows whether reports identify the user: with it they name the user name,
        // without it they describe shortened folder paths.
        sent << (sharing.crashReportsIdentifyUser
                     ? QStringLiteral("crash and error reports, which include your user name")
                     : QStringLiteral("crash and error reports, with folder paths shortened to file names"));
    }
    return QStringLiteral("While \"Share Anonymous Analytics\" is on in Settings, Sablefin sends %1. "
                          "Turning it off stops this from the next start of the app. Sablefin uses no tracking "
                          "pixels and never sends your images or their contents.")
        .arg(sent.join(QStringLiteral(" and ")));
}

// One bullet for each service that is on, always in the order feedback, usage analytics, crash
// reporting, update check; with none on the list is empty, which policy turns into its own section
// 5 text.
QList<PrivacyBlock> outsideServices(const DataSharing& sharing) {
    QList<PrivacyBlock> bullets;
    if (sharing.feedback) {
        bullets << bullet(QStringLiteral("Supabase"),
                          QStringLiteral("Stores the feedback you send, subject to Supabase's own privacy policy."));
    }
    if (sharing.usageEvents) {
        bullets << bullet(QStringLiteral("Usage analytics"),
                          QStringLiteral("Receives the anonymous usage events while analytics sharing is on."));
    }
    if (sharing.crashReports) {
        bullets << bullet(QStringLiteral("Crash reporting"),
                          QStringLiteral("Receives crash and error reports while analytics sharing is on."));
    }
    if (sharing.updateCheck) {
        bullets << bullet(QStringLiteral("Update check"),
                          QStringLiteral("At start and when you ask, Sablefin reads the list of releases from our web "
                                         "site; the request names the app's version."));
    }
    return bullets;
}

}  // namespace

// The blocks always run intro, sections 1 to 9, with two bullets after section 2 and the service
// bullets, if any, after section 5; PrivacyPolicyScreen depends on this order to place bullets
// under their section.
QList<PrivacyBlock> policy(const DataSharing& sharing, const AboutInfo& about) {
    QList<PrivacyBlock> blocks;
    blocks << section(QStringLiteral("Our Commitment to Privacy"),
                      QStringLiteral("Privacy is a core principle of Sablefin. Your images and your data belong to you."));
    blocks << section(QStringLiteral("1. Local Processing"),
                      QStringLiteral("All compression happens on your device. Your images never leave your computer: "
                                     "they are not uploaded, stored or seen by us."));
    blocks << section(QStringLiteral("2. Data Collection"), QStringLiteral("Sablefin collects minimal data, namely:"));
    blocks << bullet(QStringLiteral("Compression History"),
                     QStringLiteral("File names, sizes and compression statistics are stored on your device for the "
                                    "History feature. They never leave your computer and can be cleared at any time."));
    blocks << bullet(QStringLiteral("Feedback Submissions"),
                     sharing.feedback
                         ? QStringLiteral("Feedback you send through the app carries your e-mail address (optional), "
                                          "the feedback type, title, description, app version and platform. It is "
                                          "stored in our Supabase database and serves only to improve Sablefin.")
                         : QStringLiteral("This build has no feedback service: feedback cannot be sent from it, and "
                                          "nothing you type into the feedback form leaves your computer."));

    // Section 3 has two different titles: one describing what is sent when either usage events or
    // crash reports are on, one stating no analytics when both are off.
    if (sharing.usageEvents || sharing.crashReports) {
        blocks << section(QStringLiteral("3. Analytics and Crash Reports"), analyticsSection(sharing));
    } else {
        blocks << section(QStringLiteral("3. No Analytics or Tracking"),
                          QStringLiteral("Sablefin uses no analytics tools, tracking pixels or outside monitoring "
                                         "services and collects no behavioural data."));
    }

    blocks << section(QStringLiteral("4. Data Storage and Security"),
                      sharing.feedback
                          ? QStringLiteral("Feedback is stored on Supabase servers with standard encryption. Your "
                                           "compression history is stored on your device, in Sablefin's settings "
                                           "file in your user folder.")
                          : QStringLiteral("Your compression history is stored on your device, in Sablefin's settings "
                                           "file in your user folder. Nothing is stored on outside servers."));

    const QList<PrivacyBlock> services = outsideServices(sharing);
    if (services.isEmpty()) {
        blocks << section(QStringLiteral("5. Third-Party Services"),
                          QStringLiteral("This build works with no outside service: nothing is sent from your "
                                         "computer."));
    } else {
        blocks << section(QStringLiteral("5. Third-Party Services"),
                          services.size() == 1 ? QStringLiteral("Sablefin works with one outside service:")
                                               : QStringLiteral("Sablefin works with these outside services:"));
        // The bullets are appended right after their heading so the screen shows them inside
        // section 5.
        blocks << services;
    }

    blocks << section(QStringLiteral("6. Your Rights"),
                      QStringLiteral("• Delete your local compression history at any time with \"Clear History\"\n"
                                     "• Ask support to delete any feedback you sent\n"
                                     "• Use Sablefin without giving any personal information"));
    blocks << section(QStringLiteral("7. Children's Privacy"),
                      QStringLiteral("Sablefin is not directed at children under 13 and does not knowingly collect "
                                     "information from children."));
    blocks << section(QStringLiteral("8. Changes to This Policy"),
                      QStringLiteral("We may update this policy. Significant changes will be announced through app "
                                     "updates."));
    blocks << section(QStringLiteral("9. Contact Us"),
                      QStringLiteral("Questions about this policy? Contact us:\n\n%1\n%2")
                          .arg(about.supportEmail, about.websiteHost()));
    return blocks;
}

QString analyticsCardText(const DataSharing& sharing) {
    // Only identifying crash reports change the card text; every other combination of flags gets
    // the anonymous wording.
    if (sharing.crashReportsIdentifyUser) {
        return QStringLiteral("Help us improve Sablefin by sharing crash reports and basic usage metrics. Crash "
                              "reports include your user name; we never collect image contents.");
    }
    return QStringLiteral("Help us improve Sablefin by sharing anonymous crash reports and basic usage metrics. We "
                          "never collect personal data or image contents.");
}

}  // namespace privacytexts
}  // namespace app
