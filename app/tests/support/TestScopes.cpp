/*
 * Each scope records the process-wide value it replaces when built and restores it in its
 * destructor. The runner and channel setters return the value they replace, and the scopes keep
 * that value. EnvironmentScope keeps a list instead, because one scope can change many variables.
 */
#include "support/TestScopes.hpp"
#include "support/TestImages.hpp"

#include "core/engine/EngineRunner.hpp"
#include "features/watcher/services/LaunchAtLoginChannel.hpp"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace app::testing {

EnvironmentScope::~EnvironmentScope() {
    // Undone newest first, so a variable changed twice ends with the value saved at the first
    // change: HOME set to a and then b comes back to its original value, not to a.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->value) {
            qputenv(it->name.constData(), *it->value);
        } else {
            qunsetenv(it->name.constData());
        }
    }
}

void EnvironmentScope::save(const char* name) {
    Saved saved{name, std::nullopt};
    // An unset variable and an empty one differ; a variable that was unset is restored by
    // unsetting it.
    if (qEnvironmentVariableIsSet(name)) {
        saved.value = qgetenv(name);
    }
    m_saved.push_back(std::move(saved));
}

void EnvironmentScope::set(const char* name, const QString& value) {
    setBytes(name, QFile::encodeName(value));
}

void EnvironmentScope::setBytes(const char* name, const QByteArray& value) {
    save(name);
    qputenv(name, value);
}

void EnvironmentScope::unset(const char* name) {
    save(name);
    qunsetenv(name);
}

CurrentFolderScope::CurrentFolderScope(const QString& folder) : m_previous(QDir::currentPath()) {
    if (!QDir::setCurrent(folder)) {
        qFatal("cannot enter %s", qPrintable(folder));
    }
}

CurrentFolderScope::~CurrentFolderScope() {
    QDir::setCurrent(m_previous);
}

EngineScope::EngineScope(std::optional<QString> program, std::optional<std::chrono::milliseconds> limit)
    : m_previousProgram(EngineRunner::setEnginePathForTesting(std::move(program))),
      m_previousLimit(EngineRunner::setTimeLimitForTesting(limit)) {}

EngineScope::~EngineScope() {
    // Restored in the reverse of the constructor's order.
    EngineRunner::setTimeLimitForTesting(m_previousLimit);
    EngineRunner::setEnginePathForTesting(m_previousProgram);
}

EngineMessengerScope::EngineMessengerScope(embedding::Messenger* messenger)
    : m_previous(EngineRunner::setMessenger(messenger)) {}

EngineMessengerScope::~EngineMessengerScope() {
    EngineRunner::setMessenger(m_previous);
}

LaunchAtLoginScope::LaunchAtLoginScope(embedding::Messenger* messenger)
    : m_previous(LaunchAtLoginChannel::setMessenger(messenger)) {}

LaunchAtLoginScope::~LaunchAtLoginScope() {
    LaunchAtLoginChannel::setMessenger(m_previous);
}

WatcherTimingsScope::WatcherTimingsScope(WatcherTimings timings) : m_previous(WatcherTimings::current()) {
    WatcherTimings::current() = timings;
}

WatcherTimingsScope::~WatcherTimingsScope() {
    WatcherTimings::current() = m_previous;
}

// Members are built in declaration order, engine before timings, and undone in reverse.
LiveWatchScope::LiveWatchScope(WatcherTimings waits) : engine(realEnginePath()), timings(waits) {}

// The handler appends to this object's errors, so the scope must outlive any report made while it
// is in force.
UncaughtErrorScope::UncaughtErrorScope()
    : m_previous(setUncaughtErrorHandler([this](std::exception_ptr error) { errors.append(describeError(error)); })) {}

UncaughtErrorScope::~UncaughtErrorScope() {
    setUncaughtErrorHandler(m_previous);
}

}  // namespace app::testing
