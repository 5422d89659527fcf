/*
 * Builds a modal confirmation dialog and lets a coroutine await its answer. ask() creates a dialog
 * that deletes itself on close and opens it without blocking. It then suspends on Finished until
 * the dialog finishes or is destroyed, and answers true only for Accepted.
 */
#include "shared/widgets/ConfirmDialog.hpp"

#include "shared/theme/AppTheme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace app {

ConfirmDialog::ConfirmDialog(const ConfirmRequest& request, QWidget* parent)
    : QDialog(parent), m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_action(new QPushButton(request.actionText, this)) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(request.title);
    setModal(true);
    setMinimumWidth(400);
    auto* title = new QLabel(request.title, this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    AppTheme::setTextStyle(title, TextStyle::titleLarge);
    auto* message = new QLabel(request.message, this);
    message->setObjectName(QStringLiteral("confirmMessage"));
    message->setWordWrap(true);
    AppTheme::setTextStyle(message, TextStyle::bodyMedium);

    m_cancel->setObjectName(QStringLiteral("confirmCancel"));
    m_cancel->setProperty("variant", "text");
    m_action->setObjectName(QStringLiteral("confirmAction"));
    m_action->setProperty("variant", "danger");
    // Neither button is default or auto-default, so pressing Enter presses neither of them.
    m_action->setDefault(false);
    m_cancel->setAutoDefault(false);
    m_action->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

namespace {

// Resumes with the dialog's result once it finishes, or with "rejected" when the dialog
// goes first (its parent closed): the asking coroutine is never left waiting.
struct Finished {
    // Shared between the awaiter and both connections. `resumed` lets only the first of the two
    // signals resume the coroutine.
    struct Shared {
        bool resumed = false;
        int result = QDialog::Rejected;
    };
    QDialog* dialog;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = shared;
        // Has the dialog as context, so this connection goes away with the dialog.
        QObject::connect(dialog, &QDialog::finished, dialog, [state, waiting](int code) {
            if (!state->resumed) {
                state->resumed = true;
                state->result = code;
                waiting.resume();
            }
        });
        // Has no context object because the dialog is already going. `result` stays Rejected, so
        // ask() answers false.
        QObject::connect(dialog, &QObject::destroyed, [state, waiting] {
            if (!state->resumed) {
                state->resumed = true;
                waiting.resume();
            }
        });
    }
    int await_resume() const noexcept { return shared->result; }
};

}  // namespace

QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, ConfirmRequest request) {
    auto* dialog = new ConfirmDialog(request, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once instead of running a nested loop the way exec() does.
    dialog->open();
    // Named first: GCC 12 destroys a brace-initialised temporary inside co_await twice.
    Finished finished{dialog};
    const int result = co_await finished;
    co_return result == QDialog::Accepted;
}

}  // namespace app
