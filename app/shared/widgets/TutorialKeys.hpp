#pragma once

#include "core/state/Provider.hpp"

#include <QPointer>
#include <QWidget>

namespace app {

/// A view key: the widget that currently carries it (null when none is shown).
class ViewKey {
public:
    void attach(QWidget* widget) { m_widget = widget; }
    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

/// The two targets of the first-run coach marks. The main screen attaches its drop-zone
/// frame, the sidebar its Watch entry:
///
///     container.get(tutorialKeysProvider).watchFoldersNavKey.attach(watchEntry);
struct TutorialKeys {
    ViewKey dropZoneKey;
    ViewKey watchFoldersNavKey;
};

extern const Provider<TutorialKeys> tutorialKeysProvider;

}  // namespace app
