#pragma once

#include "embedding/Messenger.hpp"
#include "embedding/PluginRegistry.hpp"

#include <QPointer>
#include <QWidget>

namespace embedding {

class AppView;

/// `App`'s entry as the view calls it: once, on the event-loop turn after the view was made,
/// so the host has registered its plugins and opened its channels by then.
using AppEntryFunction = void (*)(AppView& view);

/// The exported name of `App`'s entry in libApp.so.
inline constexpr const char* kAppEntrySymbol = "sablefinAppMain";

/// The content widget of the host's window: it owns the messenger and the plugin registry
/// and runs `App`'s entry, which fills it with `App`'s root widget.
///
///     auto* view = new embedding::AppView(&sablefinAppMain);     // or nullptr: load libApp.so
///     window.setCentralWidget(view);
///     registerPlugins(view->pluginRegistry(), window);             // before the event loop turns
///     embedding::MethodChannel channel(view->messenger(), "com.orrindale.sablefin/compression");
class AppView : public QWidget {
    Q_OBJECT
public:
    /// `entry` null: the entry is looked up in libApp.so (beside the program's lib folder,
    /// then on the library path) when it is due.
    explicit AppView(AppEntryFunction entry = nullptr, QWidget* parent = nullptr);
    ~AppView() override;

    Messenger& messenger() { return m_messenger; }
    PluginRegistry& pluginRegistry() { return m_registry; }

    /// Makes `root` the view's only child, filling it; an earlier root is deleted.
    void setRootWidget(QWidget* root);
    QWidget* rootWidget() const { return m_root; }

    /// Whether the entry has been called.
    bool hasStarted() const { return m_started; }

signals:
    /// The entry returned.
    void started();
    /// The entry could not be found, or threw; the view stays empty.
    void startFailed(const QString& reason);

private:
    void runEntry();

    Messenger m_messenger;
    PluginRegistry m_registry;
    AppEntryFunction m_entry;
    QPointer<QWidget> m_root;
    bool m_started = false;
};

}  // namespace embedding
