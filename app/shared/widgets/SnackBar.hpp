#pragma once

#include "core/state/Provider.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace app {

enum class SnackBarKind { success, error };

class SnackBar;

/// Shows the floating snack bars of the application: one at a time, at the bottom of the
/// root widget, for 4 s (scaled by UiTiming); green for success, red for failure. A new one
/// replaces the one showing.
///
///     container.get(snackBarProvider).show("Settings saved", SnackBarKind::success);
///
/// Tests read currentText()/currentKind() or watch shown().
class SnackBarPresenter : public QObject {
    Q_OBJECT
public:
    SnackBarPresenter() = default;
    ~SnackBarPresenter() override;

    /// The widget snack bars float over (the application's root). Without one, show() only
    /// records and signals.
    void setHost(QWidget* host);
    QWidget* host() const { return m_host; }

    void show(const QString& text, SnackBarKind kind);
    void hide();

    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const { return m_current ? m_current->text : QString(); }
    std::optional<SnackBarKind> currentKind() const {
        return m_current ? std::optional<SnackBarKind>(m_current->kind) : std::nullopt;
    }
    /// The widget of the snack bar showing, if any.
    SnackBar* widget() const;

signals:
    void shown(const QString& text, app::SnackBarKind kind);
    void hidden();

private:
    struct Current {
        QString text;
        SnackBarKind kind;
    };

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_widget;
    std::optional<Current> m_current;
    quint64 m_generation = 0;
};

extern const Provider<SnackBarPresenter> snackBarProvider;

}  // namespace app
