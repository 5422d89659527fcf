#pragma once

#include "core/state/ProviderContainer.hpp"
#include "support/TemporaryPreferenceStore.hpp"
#include "support/TestScopes.hpp"
#include "screens/support/FakePlugins.hpp"

#include <embedding/PluginRegistry.hpp>
#include <embedding/plugins/QtDropTarget.hpp>

#include <QTemporaryDir>

#include <memory>

namespace app::testing {

/// Everything a screen test changes, undone exactly on destruction (an unset variable
/// comes back unset): a temporary preference store, HOME and XDG_CONFIG_HOME in a
/// temporary folder (the default output folder lands there), the duration scale, and one
/// fake per platform plugin (drops go through the real Qt drop target, so tests send real
/// QDragEnterEvent/QDropEvent).
///
///     ScreenTestScope scope;                      // durations at 1 %
///     ProviderContainer container;
///     scope.install(container);                   // a screen on its own
///     // or, for the whole application in a view:
///     embedding::AppView view(&sablefinAppMain);
///     scope.registerPlugins(view.pluginRegistry());
class ScreenTestScope {
public:
    explicit ScreenTestScope(double timingScale = 0.01);
    ~ScreenTestScope();
    ScreenTestScope(const ScreenTestScope&) = delete;
    ScreenTestScope& operator=(const ScreenTestScope&) = delete;

    /// The temporary home folder.
    QString home() const { return m_home.path(); }

    /// Publishes the fakes (and the Qt drop target) in `registry`, in the host's order.
    void registerPlugins(embedding::PluginRegistry& registry) const;
    /// Makes `container` use the fakes and the temporary store directly.
    void install(ProviderContainer& container) const;

    TemporaryPreferenceStore store;
    std::shared_ptr<RecordingWindowManager> windowManager = std::make_shared<RecordingWindowManager>();
    std::shared_ptr<FakeScreenInfo> screenInfo = std::make_shared<FakeScreenInfo>();
    std::shared_ptr<FakeFilePicker> filePicker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<RecordingUrlOpener> urlOpener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<FakePackageInfo> packageInfo = std::make_shared<FakePackageInfo>();
    std::shared_ptr<embedding::QtDropTarget> dropTarget = std::make_shared<embedding::QtDropTarget>();
    std::shared_ptr<FixedKeyValueStore> keyValueStore;

private:
    QTemporaryDir m_home;
    EnvironmentScope m_environment;
    double m_previousScale;
};

}  // namespace app::testing
