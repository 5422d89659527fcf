// Claims the one-instance guard as the program does and says on standard output what it
// became; a primary then waits for one activation request and ends.
#include "SingleInstance.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    host::SingleInstance instance(QStringLiteral("com.orrindale.sablefin"));
    switch (instance.claim()) {
    case host::SingleInstance::Role::HandedOver:
        std::printf("handed-over\n");
        return 0;
    case host::SingleInstance::Role::Failed:
        std::printf("failed\n");
        return 1;
    case host::SingleInstance::Role::Primary:
        break;
    }
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &application, [] {
        std::printf("activated\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    std::printf("primary\n");
    std::fflush(stdout);
    // Never outlives a test that forgot it.
    QTimer::singleShot(60000, &application, [] { QCoreApplication::exit(2); });
    return application.exec();
}
