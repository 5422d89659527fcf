#pragma once

#include "core/state/ProviderContainer.hpp"
#include "screens/support/ScreenTestScope.hpp"
#include "support/FileTree.hpp"
#include "support/TestScopes.hpp"

#include <QLayout>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <memory>

class QVBoxLayout;

namespace app {
class MainScreen;
}

namespace app::testing {

/// A Compress screen in a window of its own, on a throw-away store and home, with the real
/// engine. The tutorial counts as seen unless a test says otherwise.
class CompressFixture {
public:
    struct Options {
        bool tutorialSeen = true;
        nlohmann::ordered_json settings = nlohmann::ordered_json::object();
        nlohmann::ordered_json history = nlohmann::ordered_json::array();
    };

    CompressFixture();
    explicit CompressFixture(Options options);
    ~CompressFixture();

    /// Makes a new screen (the old one goes, as on a sidebar switch) and shows the window.
    MainScreen* showScreen();
    void removeScreen();
    MainScreen* screen() const;

    void add(const QStringList& paths);
    /// Waits until the screen has rendered what the holders hold now.
    void settle();

    ScreenTestScope scope;
    FileTree tree;
    EngineScope engine;
    /// More variables for one test, put back after the container is gone.
    EnvironmentScope environment;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;

private:
    QVBoxLayout* m_layout = nullptr;
    QPointer<MainScreen> m_screen;
};

/// A real drag of local files over `target`: enter, move and drop at its centre, or, with
/// `dropInside` false, enter then leave and drop on `elsewhere`.
void dragFiles(QWidget* target, const QStringList& paths, bool dropInside = true, QWidget* elsewhere = nullptr);

/// Clicks the widget with the left button at `at` (its centre by default).
void click(QWidget* widget, QPoint at = QPoint(-1, -1));

}  // namespace app::testing
