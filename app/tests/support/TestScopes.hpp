#pragma once

// moc trips over the standard headers these pull in.
#ifndef Q_MOC_RUN
#include "core/async/UncaughtErrors.hpp"
#include "features/watcher/services/WatcherTimings.hpp"
#endif

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace embedding {
class Messenger;
}

namespace app::testing {

// Scopes for what a test changes process-wide. Each one puts back exactly what was there
// when it began (an unset variable comes back unset), also when the test fails or throws
// on the way; they nest, the innermost undone first.

/// Environment variables set or unset for a while.
///
///     EnvironmentScope environment;
///     environment.set("HOME", tree.folder("home"));
///     environment.unset("XDG_CONFIG_HOME");
class EnvironmentScope {
public:
    EnvironmentScope() = default;
    EnvironmentScope(const char* name, const QString& value) { set(name, value); }
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

    /// A path or any other text, in the file-name encoding.
    void set(const char* name, const QString& value);
    void setBytes(const char* name, const QByteArray& value);
    void unset(const char* name);

private:
    struct Saved {
        QByteArray name;
        std::optional<QByteArray> value;
    };
    void save(const char* name);

    std::vector<Saved> m_saved;
};

/// The working folder for a while.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const QString& folder);
    ~CurrentFolderScope();
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    QString m_previous;
};

/// The engine program the runner starts (nullopt: the one beside the executable) and
/// its time limit (nullopt: the product's 30 seconds).
class EngineScope {
public:
    explicit EngineScope(std::optional<QString> program,
                         std::optional<std::chrono::milliseconds> limit = std::nullopt);
    ~EngineScope();
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    std::optional<QString> m_previousProgram;
    std::optional<std::chrono::milliseconds> m_previousLimit;
};

/// The messenger through which the runner reaches the host's compression channel.
class EngineMessengerScope {
public:
    explicit EngineMessengerScope(embedding::Messenger* messenger);
    ~EngineMessengerScope();
    EngineMessengerScope(const EngineMessengerScope&) = delete;
    EngineMessengerScope& operator=(const EngineMessengerScope&) = delete;

private:
    embedding::Messenger* m_previous;
};

/// The messenger on which the host serves launch at login.
class LaunchAtLoginScope {
public:
    explicit LaunchAtLoginScope(embedding::Messenger* messenger);
    ~LaunchAtLoginScope();
    LaunchAtLoginScope(const LaunchAtLoginScope&) = delete;
    LaunchAtLoginScope& operator=(const LaunchAtLoginScope&) = delete;

private:
    embedding::Messenger* m_previous;
};

/// The folder watcher's waits.
class WatcherTimingsScope {
public:
    explicit WatcherTimingsScope(WatcherTimings timings);
    ~WatcherTimingsScope();
    WatcherTimingsScope(const WatcherTimingsScope&) = delete;
    WatcherTimingsScope& operator=(const WatcherTimingsScope&) = delete;

private:
    WatcherTimings m_previous;
};

/// The real engine and the given watcher waits: watched folders run end to end.
struct LiveWatchScope {
    explicit LiveWatchScope(WatcherTimings waits);

    EngineScope engine;
    WatcherTimingsScope timings;
};

/// Catches what nothing else caught, as texts, instead of printing it.
class UncaughtErrorScope {
public:
    UncaughtErrorScope();
    ~UncaughtErrorScope();
    UncaughtErrorScope(const UncaughtErrorScope&) = delete;
    UncaughtErrorScope& operator=(const UncaughtErrorScope&) = delete;

    QStringList errors;

private:
    UncaughtErrorHandler m_previous;
};

}  // namespace app::testing
