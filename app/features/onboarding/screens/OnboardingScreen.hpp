#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

class QPushButton;

namespace app {

class PageIndicator;
class PageView;
class ProviderContainer;

/// The three slides of the first start, in a white card: "Skip" at the top right, the
/// pager, and a row with the page indicator and "Next" (on the last page "Get Started").
/// Skip and Get Started remember that the onboarding was seen and fade to the main layout.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(ProviderContainer& container, QWidget* parent = nullptr);

    int currentPage() const { return m_currentPage; }
    PageView* pager() const { return m_pager; }
    PageIndicator* indicator() const { return m_indicator; }
    QPushButton* nextButton() const { return m_next; }

    /// The label of the main button on `page` of `count`.
    static QString nextLabel(int page, int count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr QSize kCardMaximum{800, 600};
    static constexpr int kMargin = 40;

    void render();
    void next();
    QCoro::Task<void> completeOnboarding();

    ProviderContainer& m_container;
    QWidget* m_card = nullptr;
    PageView* m_pager;
    PageIndicator* m_indicator;
    QPushButton* m_skip;
    QPushButton* m_next;
    int m_currentPage = 0;
};

}  // namespace app
