#pragma once

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace app {

/// What a confirmation asks.
struct ConfirmRequest {
    QString title;       ///< "Clear History"
    QString message;     ///< "Are you sure ...?"
    QString actionText;  ///< the red button: "Clear"
};

/// A modal confirmation with "Cancel" and a red action button. It takes a request and
/// answers true only when the action was pressed (Cancel, Escape or closing: false):
///
///     const bool sure = co_await ConfirmDialog::ask(this, {"Clear History", "Are you sure ...", "Clear"});
///     if (sure) { ... }   // never `if (co_await ...)`: GCC 12 miscompiles it
///
/// Tests find the open dialog by objectName "confirmDialog" and click "confirmCancel" or
/// "confirmAction".
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const ConfirmRequest& request, QWidget* parent);

    static QCoro::Task<bool> ask(QWidget* parent, ConfirmRequest request);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* actionButton() const { return m_action; }

private:
    QPushButton* m_cancel;
    QPushButton* m_action;
};

}  // namespace app
