#pragma once

#include "embedding/Messenger.hpp"

#include <QString>

namespace host {

/// Starting at login through an XDG autostart entry for one executable. Failures answer
/// false after one diagnostic line on standard output; nothing here throws.
class LaunchAtLogin {
public:
    static constexpr const char* kChannel = "com.sablefin/launch_at_login";
    static constexpr const char* kEntryName = "com.orrindale.sablefin.desktop";

    /// `executable` is the program the entry starts (the running one in the program).
    explicit LaunchAtLogin(QString executable);

    /// $XDG_CONFIG_HOME/autostart/<entry>, or below ~/.config where that is unset or relative;
    /// read anew on every call.
    static QString entryPath();

    /// True exactly when the entry exists, is not hidden, and its Exec starts this executable.
    bool isEnabled() const;
    /// (Re)writes the entry for this executable, atomically.
    bool enable() const;
    /// Removes the entry; true also when there was none.
    bool disable() const;

    /// The entry's text for this executable.
    QString entryText() const;

private:
    QString m_executable;
};

/// Serves the launch-at-login channel on `messenger`: `isEnabled`, `enable` and `disable`
/// answer a boolean, every other method not-implemented. Arguments are never read.
void handleLaunchAtLogin(const LaunchAtLogin& launchAtLogin, const embedding::MethodCall& call,
                         const embedding::MethodResponder& responder);

}  // namespace host
