#include "embedding/AppView.hpp"

#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace embedding {

namespace {

AppEntryFunction loadEntry(QString& failure) {
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libApp"),
        QStringLiteral("App"),
    };
    for (const QString& name : candidates) {
        QLibrary library(name);
        if (auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(kAppEntrySymbol))) {
            return entry;  // the library stays loaded for the process's life
        }
        failure = library.errorString();
    }
    return nullptr;
}

}  // namespace

AppView::AppView(AppEntryFunction entry, QWidget* parent) : QWidget(parent), m_entry(entry) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Queued: the host registers its plugins right after making the view.
    QTimer::singleShot(0, this, &AppView::runEntry);
}

AppView::~AppView() {
    // The root may hold plugins' registrations: drop it while the registry still lives.
    delete m_root;
    // What App keeps in the view (its runtime) goes now too, while the messenger and the
    // registry it may use are still here; QWidget would delete it only after them.
    const QObjectList owned = children();
    for (QObject* child : owned) {
        if (!child->isWidgetType()) {
            delete child;
        }
    }
}

void AppView::setRootWidget(QWidget* root) {
    if (m_root == root) {
        return;
    }
    delete m_root;
    m_root = root;
    if (root) {
        root->setParent(this);
        layout()->addWidget(root);
        root->show();
    }
}

void AppView::runEntry() {
    if (m_started) {
        return;
    }
    m_started = true;
    QString failure;
    AppEntryFunction entry = m_entry ? m_entry : loadEntry(failure);
    if (!entry) {
        qWarning("App's entry was not found: %s", qPrintable(failure));
        emit startFailed(failure);
        return;
    }
    try {
        entry(*this);
    } catch (const std::exception& error) {
        qWarning("App's entry failed: %s", error.what());
        emit startFailed(QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        emit startFailed(QStringLiteral("unknown error"));
        return;
    }
    emit started();
}

}  // namespace embedding
