#pragma once

#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"
#include "screens/support/ScreenTestScope.hpp"

#include <QDir>
#include <QString>

#include <memory>

namespace app::testing {

/// A state container on a screen test scope's fakes, the start of most screen tests:
///
///     ScreenContainer c;
///     c.scope.store.plant({{"hasSeenOnboarding", true}});
///     auto* screen = new OnboardingScreen(c.container);
struct ScreenContainer {
    explicit ScreenContainer(double timingScale = 0.01) : scope(timingScale) { scope.install(container); }

    /// From here on the container's store can neither be read nor written: its file is a
    /// folder.
    void breakStore() {
        const QString file = scope.home() + QStringLiteral("/broken/preferences.json");
        container.overrideProvider(preferenceStoreProvider, [file](ProviderContainer&) {
            QDir().mkpath(file);
            return std::make_unique<PreferenceStore>(file);
        });
    }

    ScreenTestScope scope;
    ProviderContainer container;
};

}  // namespace app::testing
