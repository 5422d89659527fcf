/*
 * Manages an XDG autostart entry for one executable and serves it over a method channel. enable
 * writes the entry's text atomically, isEnabled reads the file back and compares the first Exec
 * argument with the executable, and disable deletes the file. Each call resolves the entry's path
 * again from the environment. Each failure prints one prefixed line on standard output and answers
 * false.
 */
#include "LaunchAtLogin.hpp"

#include "DesktopEntry.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace host {
namespace {

// The prefix names the operation that failed at the start of the diagnostic line.
const char* const kGetStatusError = "LaunchAtLogin Get Status Error: ";
const char* const kEnableError = "LaunchAtLogin Enable Error: ";
const char* const kDisableError = "LaunchAtLogin Disable Error: ";

void diagnose(const char* prefix, const QString& description) {
    std::printf("%s%s\n", prefix, description.toUtf8().constData());
    // Flushing makes the line appear at once even when standard output is a pipe and therefore
    // buffered.
    std::fflush(stdout);
}

// Exact text matches first. Otherwise the two paths are compared with symbolic links resolved.
// canonicalFilePath is empty for a missing file, so two missing paths never match by the second
// test.
bool sameProgram(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

LaunchAtLogin::LaunchAtLogin(QString executable) : m_executable(std::move(executable)) {}

// For example, XDG_CONFIG_HOME=/x gives /x/autostart/<entry>, while an unset value or a relative
// one such as "cfg" gives ~/.config/autostart/<entry>.
QString LaunchAtLogin::entryPath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as unset ones are.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    return configHome + QStringLiteral("/autostart/") + QLatin1String(kEntryName);
}

bool LaunchAtLogin::isEnabled() const {
    QFile file(entryPath());
    // A missing entry just means disabled and prints no diagnostic.
    if (!file.exists()) {
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        diagnose(kGetStatusError, file.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Only the exact raw text "true" hides the entry; "True" does not.
    if (desktop_entry::rawValue(text, QStringLiteral("Hidden")) == QStringLiteral("true")) {
        return false;
    }
    const std::optional<QString> exec = desktop_entry::rawValue(text, QStringLiteral("Exec"));
    if (!exec) {
        return false;
    }
    // Broken quoting or an empty Exec answers false. Arguments after the first are not compared.
    const std::optional<QStringList> arguments = desktop_entry::parseExec(*exec);
    return arguments && !arguments->isEmpty() && sameProgram(arguments->first(), m_executable);
}

QString LaunchAtLogin::entryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sablefin\n"
                          "Exec=%1\n"
                          "Icon=com.orrindale.sablefin\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktop_entry::execArgument(m_executable));
}

bool LaunchAtLogin::enable() const {
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        diagnose(kEnableError, QStringLiteral("Cannot create the folder %1").arg(folder));
        return false;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier entry unchanged.
    QSaveFile file(path);
    const QByteArray text = entryText().toUtf8();
    // A short write counts as a failure just as a failed open or commit does.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        diagnose(kEnableError, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool LaunchAtLogin::disable() const {
    QFile file(entryPath());
    // With no entry, disable succeeds, so calling it twice is harmless.
    if (!file.exists()) {
        return true;
    }
    if (!file.remove()) {
        diagnose(kDisableError, QStringLiteral("Cannot remove %1: %2").arg(file.fileName(), file.errorString()));
        return false;
    }
    return true;
}

// Method names are compared exactly, so a name in other capitals is not implemented.
void handleLaunchAtLogin(const LaunchAtLogin& launchAtLogin, const embedding::MethodCall& call,
                         const embedding::MethodResponder& responder) {
    if (call.method == "isEnabled") {
        responder.success(launchAtLogin.isEnabled());
    } else if (call.method == "enable") {
        responder.success(launchAtLogin.enable());
    } else if (call.method == "disable") {
        responder.success(launchAtLogin.disable());
    } else {
        responder.notImplemented();
    }
}

}  // namespace host
