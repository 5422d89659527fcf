#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace host {

/// One running program per user: the first start holds a lock and a local socket in the
/// user's runtime folder; a later start asks it over the socket to come forward and ends.
/// The lock of a process that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,     ///< this process runs the program
        HandedOver,  ///< the running one was asked to come forward; this one ends
        Failed,      ///< another holds the lock but does not answer
    };

    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Claims the program for this process, or hands over to the one that has it. Blocks
    /// for at most a few seconds while a starting primary opens its socket.
    Role claim();

    /// The runtime folder in which the lock and the socket live.
    static QString runtimeFolder();

signals:
    /// A later start asked this (primary) process to bring its window forward.
    void activationRequested();

private:
    bool listen();
    bool handOver();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}  // namespace host
