#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

/// A stack of full pages filling this widget. Replacing disposes the page it leaves (no way
/// back to it); pushing keeps the page below, and popping returns to it.
///
///     Navigator::of(this)->replaceWithFade(new MainAppLayout(container));  // 500 ms fade in
///     Navigator::of(this)->push(new FullPage("About", new AboutScreen(container)));
///     Navigator::of(this)->pop();                                             // back
///
/// Durations come from UiTiming; the fades run on QVariantAnimation, so a test's fake
/// animation clock drives them.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    /// The navigator `widget` is shown in (the nearest one above it), or null.
    static Navigator* of(const QWidget* widget);

    /// The first page, without a transition.
    void setHome(QWidget* page);
    /// Replaces the top page; the new one fades in over `UiTiming::kFadeIn`.
    void replaceWithFade(QWidget* page);
    /// Replaces the top page with the default transition.
    void replace(QWidget* page);
    /// Puts a page on top; the one below stays.
    void push(QWidget* page);
    /// Removes the top page (fading it out) unless it is the only one.
    void pop();

    QWidget* current() const;
    int depth() const { return static_cast<int>(m_pages.size()); }
    /// Whether a transition is running.
    bool isAnimating() const { return m_animation != nullptr; }

signals:
    /// The top page changed (at the start of its transition).
    void currentChanged(QWidget* page);
    /// A transition ended.
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addOnTop(QWidget* page);
    // The top page becomes `page`, fading in over `fadeMs`; the page it replaced goes at the end.
    void replaceTop(QWidget* page, int fadeMs);
    // Fades `page` from `from` to `to` opacity, then runs `done`.
    void fade(QWidget* page, double from, double to, int durationMs, std::function<void()> done);
    void finishRunning();

    std::vector<QPointer<QWidget>> m_pages;
    QPointer<QVariantAnimation> m_animation;
    std::function<void()> m_onAnimationEnd;
};

}  // namespace app
