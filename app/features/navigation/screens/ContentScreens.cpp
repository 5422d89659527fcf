#include "features/navigation/screens/ContentScreens.hpp"

#include "features/feedback/screens/FeedbackScreen.hpp"
#include "features/navigation/providers/NavigationProviders.hpp"
#include "features/history/screens/HistoryScreen.hpp"
#include "features/compression/screens/MainScreen.hpp"
#include "features/watcher/screens/WatchFoldersScreen.hpp"
#include "features/settings/screens/SettingsScreen.hpp"

#include <array>

namespace app {

namespace {

// One line per entry, in index order. A screen replaces its placeholder's line with
//     [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new MainScreen(c, parent); },
const std::array<ContentScreenFactory, navIndex::kCount> kContentScreens{
    /* 0 Compress */ [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new MainScreen(c, parent); },
    /* 1 Watch    */ [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new WatchFoldersScreen(c, parent); },
    /* 2 History  */ [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new HistoryScreen(c, parent); },
    /* 3 Feedback */ [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new FeedbackScreen(c, parent); },
    /* 4 Settings */ [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new SettingsScreen(c, parent); },
};

}  // namespace

QWidget* makeContentScreen(int index, ProviderContainer& container, QWidget* parent) {
    const int chosen = index >= 0 && index < navIndex::kCount ? index : navIndex::kCompress;
    return kContentScreens[chosen](container, parent);
}

}  // namespace app
