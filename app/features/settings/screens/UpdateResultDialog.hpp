#pragma once

#include "features/settings/screens/UpdateDialogTexts.hpp"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace app {

/// The updater's answer to one check: up to date, a newer version with its notes and a
/// download button, or the reason the check failed. Takes the texts; accepted() means
/// "Download Update" (or "OK").
class UpdateResultDialog final : public QDialog {
    Q_OBJECT

public:
    UpdateResultDialog(const UpdateDialogTexts& texts, QWidget* parent);

    const UpdateDialogTexts& texts() const { return m_texts; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* rejectButton() const { return m_reject; }

private:
    UpdateDialogTexts m_texts;
    QPushButton* m_accept;
    QPushButton* m_reject = nullptr;
};

}  // namespace app
