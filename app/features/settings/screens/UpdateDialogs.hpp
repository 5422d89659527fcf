#pragma once

#include "core/services/Updater.hpp"
#include "core/state/Provider.hpp"
#include "features/settings/screens/UpdateResultDialog.hpp"

#include <QObject>
#include <QPointer>

class QWidget;

namespace app {

class ProviderContainer;


/// The updater's own presentation: after a check the user asked for it shows a dialog
/// for every result; after a background check only a newer version is worth one. The
/// application itself handles no updater event.
class UpdateDialogs final : public QObject {
    Q_OBJECT

public:
    explicit UpdateDialogs(ProviderContainer& container);

    /// The window dialogs open over (the active window when none is set).
    void setHost(QWidget* host) { m_host = host; }

    /// The dialog showing, if any.
    UpdateResultDialog* current() const { return m_current; }

signals:
    void dialogShown(app::UpdateResultDialog* dialog);

private:
    void present(const UpdateCheckResult& result);

    ProviderContainer& m_container;
    QPointer<QWidget> m_host;
    QPointer<UpdateResultDialog> m_current;
};

/// Made on first use; from then on it presents the updater's results.
extern const Provider<UpdateDialogs> updateDialogsProvider;

}  // namespace app
