#pragma once

#include "features/feedback/screens/FeedbackForm.hpp"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app {

class ButtonSpinner;
class ProviderContainer;

/// What the feedback form shows: the input, the messages of the last submit attempt, and
/// whether a submission runs.
struct FeedbackScreenState {
    FeedbackFormInput input;
    FeedbackFormErrors errors;
    bool isSubmitting = false;
};

/// The feedback form of sidebar entry 3. It keeps its input itself, so the form is gone
/// once another entry replaces the screen.
class FeedbackScreen : public QWidget {
    Q_OBJECT
public:
    FeedbackScreen(ProviderContainer& container, QWidget* parent = nullptr);

    const FeedbackScreenState& state() const { return m_state; }

private:
    void render(const FeedbackScreenState& state);
    QCoro::Task<void> submitFeedback();

    ProviderContainer& m_container;
    FeedbackScreenState m_state;

    QComboBox* m_typeMenu;
    QLineEdit* m_email;
    QLabel* m_emailError;
    QLineEdit* m_title;
    QLabel* m_titleError;
    QPlainTextEdit* m_description;
    QLabel* m_descriptionError;
    QPushButton* m_submit;
    ButtonSpinner* m_spinner;
};

}  // namespace app
