#include "screens/support/ScreenTestScope.hpp"

#include "shared/platform/PlatformProviders.hpp"
#include "shared/widgets/UiTiming.hpp"

#include <QDir>

namespace app::testing {

// keyValueStore is declared after store, so store.filePath() is ready here; setScale returns the
// old scale, which the destructor puts back.
ScreenTestScope::ScreenTestScope(double timingScale)
    : keyValueStore(std::make_shared<FixedKeyValueStore>(store.filePath())),
      m_previousScale(UiTiming::setScale(timingScale)) {
    // Without a temporary folder the test run aborts at once.
    if (!m_home.isValid()) {
        qFatal("cannot create a temporary home folder");
    }
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, the latter at its ".config"
    // child; m_environment puts the old values back when the scope is destroyed.
    m_environment.set("HOME", m_home.path());
    m_environment.set("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")));
}

ScreenTestScope::~ScreenTestScope() {
    // Only the scale needs explicit restoring; m_environment and the temporary folder undo
    // themselves as members are destroyed.
    UiTiming::setScale(m_previousScale);
}

// The same fakes that install uses, published under plugin names, so a whole-application view and
// a single container see one set of shared objects.
void ScreenTestScope::registerPlugins(embedding::PluginRegistry& registry) const {
    registry.registrarForPlugin("DesktopDropPlugin").publish<embedding::DropTarget>(dropTarget);
    registry.registrarForPlugin("FilePickerPlugin").publish<embedding::FilePicker>(filePicker);
    registry.registrarForPlugin("PackageInfoPlugin").publish<embedding::PackageInfo>(packageInfo);
    registry.registrarForPlugin("ScreenRetrieverPlugin").publish<embedding::ScreenInfo>(screenInfo);
    registry.registrarForPlugin("SharedPreferencesPlugin").publish<embedding::KeyValueStore>(keyValueStore);
    registry.registrarForPlugin("UrlLauncherPlugin").publish<embedding::UrlOpener>(urlOpener);
    registry.registrarForPlugin("WindowManagerPlugin").publish<embedding::WindowManager>(windowManager);
}

void ScreenTestScope::install(ProviderContainer& container) const {
    overridePlugin(container, windowManagerProvider, windowManager);
    overridePlugin(container, screenInfoProvider, screenInfo);
    overridePlugin(container, dropTargetProvider, dropTarget);
    overridePlugin(container, filePickerProvider, filePicker);
    overridePlugin(container, urlOpenerProvider, urlOpener);
    overridePlugin(container, packageInfoProvider, packageInfo);
    overridePlugin(container, keyValueStoreProvider, keyValueStore);
    // Besides the fake key-value store, the temporary preference store is installed directly.
    store.install(container);
}

}  // namespace app::testing
