#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace app {

/// A page pushed over the main layout: a top bar with a back action and a title, then the
/// content. Back pops the page from its navigator.
///
///     Navigator::of(this)->push(new FullPage("About", new AboutScreen(container)));
class FullPage : public QWidget {
    Q_OBJECT
public:
    FullPage(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    /// Pops this page, as the back button does.
    void goBack();

signals:
    void backRequested();

private:
    QWidget* m_content;
    QToolButton* m_back;
};

}  // namespace app
