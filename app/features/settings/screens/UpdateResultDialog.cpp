/*
 * Builds the modal update dialog from ready-made texts: the logo on the left, and a column with
 * the title, a plain-text message, optional release notes and the button row. The accept button is
 * always present and is the default; the reject button appears only when the texts give it a
 * caption.
 */
#include "features/settings/screens/UpdateResultDialog.hpp"

#include "features/settings/screens/ReleaseNotesView.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/Logo.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

UpdateResultDialog::UpdateResultDialog(const UpdateDialogTexts& texts, QWidget* parent)
    : QDialog(parent), m_texts(texts) {
    setObjectName("updateDialog");
    setWindowTitle(QStringLiteral("Software Update"));
    setModal(true);
    setMinimumWidth(480);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 20);
    row->setSpacing(18);
    row->addWidget(new Logo(56, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    auto* title = new QLabel(texts.title, this);
    title->setObjectName("updateDialogTitle");
    AppTheme::setTextStyle(title, TextStyle::titleLarge);
    column->addWidget(title);
    auto* message = new QLabel(texts.message, this);
    message->setObjectName("updateDialogMessage");
    message->setWordWrap(true);
    // The message can carry an error text from the check, so it is shown as plain text and never
    // read as rich text.
    message->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(message, TextStyle::bodyMedium);
    column->addWidget(message);
    // The notes get a heading and a view with stretch 1, so any extra dialog height goes to them.
    if (!texts.releaseNotes.isEmpty()) {
        auto* heading = new QLabel(QStringLiteral("Release Notes:"), this);
        AppTheme::setTextStyle(heading, TextStyle::titleMedium);
        column->addWidget(heading);
        auto* notes = new ReleaseNotesView(this);
        notes->setObjectName("updateDialogNotes");
        notes->setHtml(texts.releaseNotes);
        notes->setMinimumHeight(140);
        column->addWidget(notes, 1);
    }
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Without reject text m_reject stays null; QDialog's own Escape handling still rejects.
    if (!texts.rejectText.isEmpty()) {
        m_reject = new QPushButton(texts.rejectText, this);
        m_reject->setObjectName("updateDialogReject");
        m_reject->setProperty("variant", "outlined");
        buttons->addWidget(m_reject);
        connect(m_reject, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_accept = new QPushButton(texts.acceptText, this);
    m_accept->setObjectName("updateDialogAccept");
    m_accept->setProperty("variant", "filled");
    // As default, Enter accepts, which for an available update opens the download.
    m_accept->setDefault(true);
    buttons->addWidget(m_accept);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    column->addLayout(buttons);
    row->addLayout(column, 1);
}

}  // namespace app
