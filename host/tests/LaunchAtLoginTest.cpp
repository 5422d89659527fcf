/*
 * Tests the LaunchAtLogin autostart entry against a throwaway XDG_CONFIG_HOME inside a temporary
 * folder, which init builds and cleanup tears down around every test function. Data-driven slots
 * supply program names and entry texts. The enable test checks that the written Exec line parses
 * back to exactly the program path, then hands the file to desktop-file-validate and gio to see a
 * real launcher start the recording script. The other slots cover disabling, rejecting foreign or
 * hidden entries, resolving the path from XDG_CONFIG_HOME or HOME, failing on a folder that
 * refuses writes, and the method channel's replies.
 */
#include "DesktopEntry.hpp"
#include "LaunchAtLogin.hpp"
#include "support/ChannelCall.hpp"
#include "support/Fixtures.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using embedding::EncodableValue;
using embedding::MethodReply;
using host::LaunchAtLogin;
using namespace host::testing;

class LaunchAtLoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept alive for the whole test function so XDG_CONFIG_HOME points into m_dir while the code
    // under test runs.
    std::unique_ptr<EnvironmentScope> m_config;

    // Where the tests expect the entry under the config folder set in init; the enable test also
    // requires entryPath to return exactly this.
    QString entryFile() const { return m_dir->filePath("config/autostart/com.orrindale.sablefin.desktop"); }

    // An executable script that records how it was started.
    QString recordingProgram(const QString& name) const {
        // A name with a slash, such as "My Apps/Sable fin", gives bin/My Apps/Sable fin, so the
        // parent folder is created first.
        const QString file = m_dir->filePath("bin/" + name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The script writes $0, the exact path it was started by, to a file named started beside
        // itself, so the test can compare it with the path the launcher was given.
        writeAll(file, "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/started\"\n");
        // Owner-only read, write and execute, so the script can be run directly by path.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // Points XDG_CONFIG_HOME at m_dir/config, which makes the entry land at the path entryFile
        // names.
        m_config = std::make_unique<EnvironmentScope>("XDG_CONFIG_HOME", m_dir->filePath("config").toUtf8());
    }
    void cleanup() {
        // The environment scope is dropped before the folder it names is deleted.
        m_config.reset();
        m_dir.reset();
    }

    // Each name becomes the script's file name under bin/, chosen so the Exec line needs quoting
    // or escaping.
    void enableWritesAnEntryThatStartsExactlyThisProgram_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("plain") << "sablefin" << true;
        QTest::newRow("blanks") << "My Apps/Sable fin" << true;
        QTest::newRow("double quotes") << "the \"best\" one" << true;
        QTest::newRow("backslashes") << "back\\slash\\\\twice" << true;
        QTest::newRow("dollar and backtick") << "$HOME `id`" << true;
        QTest::newRow("single quote and non-ASCII") << "l'éditeur" << true;
        // GLib looks for the program before it undoes "%%", so gio cannot start this one;
        // the entry is still what the Desktop Entry rules ask for.
        QTest::newRow("percent") << "100%s" << false;
    }
    void enableWritesAnEntryThatStartsExactlyThisProgram() {
        QFETCH(QString, name);
        QFETCH(bool, launchable);
        const QString program = recordingProgram(name);
        const LaunchAtLogin launchAtLogin(program);
        // The temporary config folder is new, so no entry exists yet.
        QVERIFY(!launchAtLogin.isEnabled());
        QVERIFY(launchAtLogin.enable());
        QVERIFY(launchAtLogin.isEnabled());
        QCOMPARE(LaunchAtLogin::entryPath(), entryFile());

        const QString text = QString::fromUtf8(readAll(entryFile()));
        const auto exec = host::desktop_entry::rawValue(text, "Exec");
        QVERIFY(exec);
        // Parsing the Exec value must give a single argument equal to the program path, so every
        // escape written by enable is undone exactly.
        QCOMPARE(host::desktop_entry::parseExec(*exec), std::optional<QStringList>(QStringList{program}));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        const QString gio = QStandardPaths::findExecutable("gio");
        // The skip comes after the parsing checks, so those still count on machines without the
        // tools.
        if (validator.isEmpty() || gio.isEmpty()) {
            QSKIP("desktop-file-validate or gio is missing (scripts/install-deps.sh installs them)");
        }
        QProcess validate;
        validate.start(validator, {entryFile()});
        QVERIFY(validate.waitForFinished());
        // A failing exit code shows the validator's output as the message.
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        // Any output at all, even warnings with exit code 0, fails the row.
        QVERIFY2(validate.readAllStandardOutput().isEmpty(), "the validator has remarks");

        // The percent row stops after validation, because gio cannot start it.
        if (!launchable) {
            return;
        }
        // A real desktop-entry launcher starts the very file, whatever its name holds.
        QCOMPARE(QProcess::execute(gio, {"launch", entryFile()}), 0);
        const QString started = QFileInfo(program).absolutePath() + "/started";
        // gio may return before the script has run, so the started file is polled for content for
        // up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(started).size() > 0, 20000);
        QCOMPARE(QString::fromUtf8(readAll(started)), program);
    }

    void disableRemovesTheEntry() {
        const LaunchAtLogin launchAtLogin("/opt/sablefin/Sablefin");
        // Disabling when no entry exists still reports true.
        QVERIFY(launchAtLogin.disable());  // nothing there: already off
        QVERIFY(launchAtLogin.enable());
        QVERIFY(launchAtLogin.disable());
        QVERIFY(!QFileInfo::exists(entryFile()));
        QVERIFY(!launchAtLogin.isEnabled());
    }

    // Rows cover Exec in the right group, a quoted Exec with an argument, another path,
    // Hidden=true, no Exec, Exec only in an action group, and an unclosed quote.
    void anEntryCountsOnlyWhenItStartsThisProgramAndIsNotHidden_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        const QString head = "[Desktop Entry]\nType=Application\nName=Sablefin\n";
        QTest::newRow("this program") << head + "Exec=/opt/sablefin/Sablefin\n" << true;
        QTest::newRow("this program, quoted, with an argument") << head + "Exec=\"/opt/sablefin/Sablefin\" --x\n" << true;
        QTest::newRow("another copy") << head + "Exec=/home/u/old/Sablefin\n" << false;
        QTest::newRow("hidden") << head + "Exec=/opt/sablefin/Sablefin\nHidden=true\n" << false;
        QTest::newRow("no Exec") << head << false;
        QTest::newRow("Exec in another group") << head + "[Desktop Action x]\nExec=/opt/sablefin/Sablefin\n" << false;
        QTest::newRow("broken quoting") << head + "Exec=\"/opt/sablefin/Sablefin\n" << false;
    }
    void anEntryCountsOnlyWhenItStartsThisProgramAndIsNotHidden() {
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        QDir().mkpath(QFileInfo(entryFile()).absolutePath());
        writeAll(entryFile(), entry.toUtf8());
        const LaunchAtLogin launchAtLogin("/opt/sablefin/Sablefin");
        QCOMPARE(launchAtLogin.isEnabled(), enabled);
        // Enabling always writes the entry for the running program.
        QVERIFY(launchAtLogin.enable());
        // Enable overwrites whatever entry was there, even a foreign or hidden one, so isEnabled
        // turns true in every row.
        QVERIFY(launchAtLogin.isEnabled());
    }

    // An absolute XDG_CONFIG_HOME is used as given; unset, empty or relative values fall back to
    // HOME/.config, where HOME is replaced in the test body.
    void theEntryFollowsTheConfigFolder_data() {
        QTest::addColumn<std::optional<QByteArray>>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << std::optional<QByteArray>("/etc/xdg-test") << "/etc/xdg-test/autostart";
        QTest::newRow("unset") << std::optional<QByteArray>() << "HOME/.config/autostart";
        QTest::newRow("empty") << std::optional<QByteArray>("") << "HOME/.config/autostart";
        QTest::newRow("relative") << std::optional<QByteArray>("rel/config") << "HOME/.config/autostart";
    }
    void theEntryFollowsTheConfigFolder() {
        QFETCH(std::optional<QByteArray>, configHome);
        QFETCH(QString, expected);
        const EnvironmentScope home("HOME", m_dir->filePath("home").toUtf8());
        // This inner scope overrides the value m_config set in init, for this row only.
        const EnvironmentScope config("XDG_CONFIG_HOME", configHome);
        // For example, "HOME/.config/autostart" becomes m_dir's home/.config/autostart.
        expected.replace("HOME", m_dir->filePath("home"));
        QCOMPARE(LaunchAtLogin::entryPath(), expected + "/com.orrindale.sablefin.desktop");
    }

    void aFolderThatRefusesTheEntryAnswersFalseWithADiagnostic() {
        const QString autostart = QFileInfo(entryFile()).absolutePath();
        QVERIFY(QDir().mkpath(autostart));
        const LaunchAtLogin launchAtLogin("/opt/sablefin/Sablefin");
        // An entry is written first, so the failing disable has something to remove.
        QVERIFY(launchAtLogin.enable());
        {
            RefusingFolder refusing(autostart);
            if (!refusing.made()) {
                QSKIP("cannot make a folder that refuses changes here (chattr +i unavailable)");
            }
            // Exactly two lines are expected, one per failed call, in call order.
            StdoutCapture out;
            QVERIFY(!launchAtLogin.disable());
            // Another program's enable must also fail, since it would have to replace the file in
            // the refusing folder.
            QVERIFY(!LaunchAtLogin("/usr/bin/other").enable());
            const QStringList lines = out.text().split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].startsWith("LaunchAtLogin Disable Error: "), qPrintable(lines[0]));
            QVERIFY2(lines[1].startsWith("LaunchAtLogin Enable Error: "), qPrintable(lines[1]));
        }
        // Nothing was lost meanwhile.
        QVERIFY(launchAtLogin.isEnabled());
    }

    void theChannelAnswersBooleansAndNotImplemented() {
        embedding::Messenger messenger;
        const LaunchAtLogin launchAtLogin(recordingProgram("Sablefin"));
        messenger.setHandler(LaunchAtLogin::kChannel,
                             [&](const embedding::MethodCall& c, embedding::MethodResponder r) {
                                 host::handleLaunchAtLogin(launchAtLogin, c, r);
                             });
        const auto ask = [&](const std::string& method, embedding::EncodableMap args = {}) {
            return call(messenger, LaunchAtLogin::kChannel, method, std::move(args));
        };
        QCOMPARE(ask("isEnabled").value(), EncodableValue(false));
        // Extra arguments are ignored.
        QCOMPARE(ask("enable", {{"ignored", "yes"}}).value(), EncodableValue(true));
        QCOMPARE(ask("isEnabled").value(), EncodableValue(true));
        QCOMPARE(ask("disable").value(), EncodableValue(true));
        QCOMPARE(ask("isEnabled").value(), EncodableValue(false));
        // Method names are matched with case, so "IsEnabled" is not recognised.
        QVERIFY(ask("IsEnabled").isNotImplemented());
        QVERIFY(ask("toggle").isNotImplemented());
    }
};

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(LaunchAtLoginTest)
#include "LaunchAtLoginTest.moc"
