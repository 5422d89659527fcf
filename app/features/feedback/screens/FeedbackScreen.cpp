/*
 * Builds the feedback page: a scrollable, centred column with a heading, a card holding the type
 * menu, three fields with error labels and a submit button, and an info note. Edits flow one way
 * into m_state through signal handlers, and render pushes m_state back into every widget.
 * submitFeedback validates, marks the submission as running, awaits the package version and the
 * backend, then shows a snack bar and renders again.
 */
#include "features/feedback/screens/FeedbackScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/AnalyticsService.hpp"
#include "core/state/ProviderContainer.hpp"
#include "features/feedback/screens/ButtonSpinner.hpp"
#include "features/feedback/services/SupabaseService.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/SnackBar.hpp"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

namespace app {
namespace {

// The widest the form column grows; wider windows leave equal stretch on both sides.
constexpr int kColumnWidth = 600;
constexpr int kDescriptionLines = 6;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setTextStyle(label, TextStyle::titleMedium);
    return label;
}

// Starts hidden and empty until showError gives it a message; the "variant" property selects its
// style.
QLabel* errorLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("variant", "error");
    label->hide();
    return label;
}

// No message clears and hides the label, so it takes no space in the layout.
void showError(QLabel* label, const std::optional<QString>& message) {
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

}  // namespace

FeedbackScreen::FeedbackScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("feedbackScreen"));
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("feedbackScroll"));
    // Resizable, so the page is stretched to the viewport and scroll bars appear only when the
    // form needs more room.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setProperty("variant", "page");
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* column = new QWidget(page);
    column->setMaximumWidth(kColumnWidth);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(32, 32, 32, 32);
    centring->addStretch(1);
    // Stretch factors 1:100:1 give the column nearly all spare width up to kColumnWidth; beyond
    // that the side stretches take the rest and keep it centred.
    centring->addWidget(column, 100);
    centring->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Send Feedback"), column);
    heading->setObjectName(QStringLiteral("feedbackHeading"));
    AppTheme::setTextStyle(heading, TextStyle::displayLarge);
    auto* intro = new QLabel(
        QStringLiteral("We'd love to hear your thoughts, suggestions, or issues you're experiencing."), column);
    intro->setWordWrap(true);
    AppTheme::setTextStyle(intro, TextStyle::bodyMedium);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(intro);
    layout->addSpacing(24);

    auto* card = new Card(column);
    card->setObjectName(QStringLiteral("feedbackCard"));
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(6);

    form->addWidget(fieldLabel(QStringLiteral("Feedback Type"), card));
    m_typeMenu = new QComboBox(card);
    m_typeMenu->setObjectName(QStringLiteral("feedbackTypeMenu"));
    m_typeMenu->setProperty("variant", "field");
    // Each item carries its enum value as int data, so lookups go by value, not by index.
    for (FeedbackType type : kFeedbackTypes) {
        m_typeMenu->addItem(feedbackTypeLabel(type), static_cast<int>(type));
    }
    form->addWidget(m_typeMenu);
    form->addSpacing(14);

    form->addWidget(fieldLabel(QStringLiteral("Email (Optional)"), card));
    m_email = new QLineEdit(card);
    m_email->setObjectName(QStringLiteral("feedbackEmailField"));
    m_email->setProperty("variant", "field");
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    form->addWidget(m_email);
    m_emailError = errorLabel("feedbackEmailError", card);
    form->addWidget(m_emailError);
    form->addSpacing(14);

    form->addWidget(fieldLabel(QStringLiteral("Title"), card));
    m_title = new QLineEdit(card);
    m_title->setObjectName(QStringLiteral("feedbackTitleField"));
    m_title->setProperty("variant", "field");
    m_title->setPlaceholderText(QStringLiteral("Brief summary of your feedback"));
    form->addWidget(m_title);
    m_titleError = errorLabel("feedbackTitleError", card);
    form->addWidget(m_titleError);
    form->addSpacing(14);

    form->addWidget(fieldLabel(QStringLiteral("Description"), card));
    m_description = new QPlainTextEdit(card);
    m_description->setObjectName(QStringLiteral("feedbackDescriptionField"));
    m_description->setProperty("variant", "field");
    m_description->setPlaceholderText(QStringLiteral("Please provide as much detail as possible..."));
    m_description->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_description->font()).lineSpacing();
    // E.g. a line spacing of 17 px gives 17 × 6 + 24 = 126 px, fixed however much is typed.
    m_description->setFixedHeight(lineHeight * kDescriptionLines + 24);
    form->addWidget(m_description);
    m_descriptionError = errorLabel("feedbackDescriptionError", card);
    form->addWidget(m_descriptionError);
    form->addSpacing(20);

    m_submit = new QPushButton(card);
    m_submit->setObjectName(QStringLiteral("feedbackSubmitButton"));
    m_submit->setProperty("variant", "filled");
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A child of the button, so it is drawn over it; it stays hidden until a submission runs.
    m_spinner = new ButtonSpinner(Qt::white, 20, m_submit);
    form->addWidget(m_submit);
    layout->addWidget(card);
    layout->addSpacing(24);

    auto* info = new QFrame(column);
    info->setObjectName(QStringLiteral("feedbackInfo"));
    info->setProperty("variant", "info");
    info->setAttribute(Qt::WA_StyledBackground);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 14, 16, 14);
    infoRow->setSpacing(12);
    infoRow->addWidget(Icons::label(QStringLiteral("info"), IconStyle::outlined, 22,
                                    QColor::fromRgba(AppTheme::kPrimary), info),
                       0, Qt::AlignTop);
    auto* infoText =
        new QLabel(QStringLiteral("Your feedback helps us improve Sablefin. We read every submission!"), info);
    infoText->setWordWrap(true);
    infoText->setProperty("variant", "info");
    infoRow->addWidget(infoText, 1);
    layout->addWidget(info);
    layout->addStretch(1);

    // activated fires only on a user choice, not on setCurrentIndex from render; the type is read
    // back from the item data.
    connect(m_typeMenu, &QComboBox::activated, this, [this](int index) {
        m_state.input.type = static_cast<FeedbackType>(m_typeMenu->itemData(index).toInt());
        render(m_state);
    });
    // The text handlers only copy into m_state without rendering, so error messages stay as they
    // were until the next submit.
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.input.email = text; });
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.input.title = text; });
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_state.input.description = m_description->toPlainText(); });
    // Each click starts a new submission; while one runs, render has disabled the button, so a
    // second click cannot start another.
    connect(m_submit, &QPushButton::clicked, this, [this] { launch(submitFeedback()); });

    // The first render shows the default state: general type, empty fields, no errors, button
    // enabled.
    render(m_state);
}

void FeedbackScreen::render(const FeedbackScreenState& state) {
    // Blocking signals while writing keeps these updates in code from firing the handlers that
    // copy text back into m_state.
    const QSignalBlocker blockMenu(m_typeMenu);
    const QSignalBlocker blockEmail(m_email);
    const QSignalBlocker blockTitle(m_title);
    const QSignalBlocker blockDescription(m_description);

    m_typeMenu->setCurrentIndex(m_typeMenu->findData(static_cast<int>(state.input.type)));
    // Text is written only when it differs, because setting it again would reset the cursor and
    // the undo history while the user types.
    if (m_email->text() != state.input.email) {
        m_email->setText(state.input.email);
    }
    if (m_title->text() != state.input.title) {
        m_title->setText(state.input.title);
    }
    if (m_description->toPlainText() != state.input.description) {
        m_description->setPlainText(state.input.description);
    }
    showError(m_emailError, state.errors.email);
    showError(m_titleError, state.errors.title);
    showError(m_descriptionError, state.errors.description);
    m_email->setProperty("invalid", state.errors.email.has_value());
    m_title->setProperty("invalid", state.errors.title.has_value());
    m_description->setProperty("invalid", state.errors.description.has_value());
    // Unpolish then polish makes the style reapply rules that depend on the changed "invalid"
    // property.
    for (QWidget* field : {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_description)}) {
        field->style()->unpolish(field);
        field->style()->polish(field);
    }

    m_submit->setEnabled(!state.isSubmitting);
    if (m_submit->property("busy").toBool() != state.isSubmitting) {
        m_submit->setProperty("busy", state.isSubmitting);
        m_submit->style()->unpolish(m_submit);
        m_submit->style()->polish(m_submit);
    }
    // An empty label leaves only the spinner visible on the busy button.
    m_submit->setText(state.isSubmitting ? QString() : QStringLiteral("Submit Feedback"));
    m_spinner->setVisible(state.isSubmitting);
}

QCoro::Task<void> FeedbackScreen::submitFeedback() {
    // Errors are computed only here, so a field's message appears on submit and stays until the
    // next attempt.
    m_state.errors = FeedbackForm::validate(m_state.input);
    if (!m_state.errors.isValid()) {
        render(m_state);
        co_return;
    }
    m_state.isSubmitting = true;
    render(m_state);

    // What outlives the screen, taken before the first wait: the screen may be replaced
    // while the submission runs, and a stored row is still logged then.
    const QPointer<FeedbackScreen> alive(this);
    ProviderContainer& container = m_container;
    const FeedbackFormInput input = m_state.input;
    std::optional<QString> failure;
    try {
        // Held as a shared pointer in the coroutine frame, so the package info outlives the wait
        // below.
        const std::shared_ptr<embedding::PackageInfo> packageInfo = container.get(packageInfoProvider).shared();
        const embedding::PackageVersion version = co_await packageInfo->read();
        // A false result becomes the refused-submission text; any exception thrown on the way
        // becomes its what() text below.
        if (co_await SupabaseService::submitFeedback(FeedbackForm::submission(input, version.version))) {
            // Analytics is started only for a stored row and is not awaited; this happens even if
            // the screen is gone by then.
            launch(AnalyticsService::logFeedbackSubmit(input.type));
        } else {
            failure = FeedbackForm::refusedSubmissionError();
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // After the waits the screen may have been destroyed, and touching members then would use
    // freed memory, so it stops here.
    if (!alive) {
        co_return;
    }
    SnackBarPresenter& snackBar = container.get(snackBarProvider);
    // On failure the input is kept for another try; on success the whole state, input included,
    // returns to its defaults.
    if (failure) {
        snackBar.show(FeedbackForm::failureMessage(*failure), SnackBarKind::error);
        m_state.isSubmitting = false;
    } else {
        m_state = FeedbackScreenState{};
        snackBar.show(FeedbackForm::thankYouMessage(), SnackBarKind::success);
    }
    render(m_state);
}

}  // namespace app
