/*
 * Keeps a stack of page widgets, each filling the navigator, with the top one raised. Each change
 * first completes any running fade through finishRunning(), then edits the stack, emits
 * currentChanged() and starts a fade whose end action hides or deletes the page left behind. Only
 * one fade exists at a time; finishRunning() ends it, whether it is cut short or finished, and
 * emits transitionFinished().
 */
#include "shared/widgets/Navigator.hpp"

#include "shared/widgets/UiTiming.hpp"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <functional>

namespace app {

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator* Navigator::of(const QWidget* widget) {
    // Starts at the parent, so a Navigator passed in is never returned as its own.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

QWidget* Navigator::current() const {
    return m_pages.empty() ? nullptr : m_pages.back().data();
}

void Navigator::addOnTop(QWidget* page) {
    page->setParent(this);
    page->setGeometry(rect());
    m_pages.emplace_back(page);
    page->show();
    page->raise();
}

void Navigator::setHome(QWidget* page) {
    finishRunning();
    for (auto& old : m_pages) {
        delete old.data();
    }
    m_pages.clear();
    addOnTop(page);
    emit currentChanged(page);
}

void Navigator::replaceWithFade(QWidget* page) {
    replaceTop(page, UiTiming::ms(UiTiming::kFadeIn));
}

void Navigator::replace(QWidget* page) {
    replaceTop(page, UiTiming::ms(UiTiming::kPageTransition));
}

void Navigator::replaceTop(QWidget* page, int fadeMs) {
    finishRunning();
    // A QPointer, so the deferred delete finds null if the page died meanwhile; with an empty
    // stack it is null from the start.
    QPointer<QWidget> left = current();
    if (!m_pages.empty()) {
        m_pages.pop_back();
    }
    addOnTop(page);
    emit currentChanged(page);
    fade(page, 0.0, 1.0, fadeMs, [left] { delete left.data(); });
}

void Navigator::push(QWidget* page) {
    finishRunning();
    QPointer<QWidget> below = current();
    addOnTop(page);
    emit currentChanged(page);
    fade(page, 0.0, 1.0, UiTiming::ms(UiTiming::kPageTransition), [below] {
        // The page below stays visible until the fade ends, showing through the new page while it
        // is still transparent.
        if (below) {
            below->hide();  // nothing below the top page needs painting
        }
    });
}

void Navigator::pop() {
    finishRunning();
    if (m_pages.size() < 2) {
        return;
    }
    QPointer<QWidget> leaving = m_pages.back();
    m_pages.pop_back();
    QWidget* below = current();
    // After a push the page below is hidden and may be stale in size, so it is resized and shown
    // while the leaving page, raised above it, fades out.
    below->setGeometry(rect());
    below->show();
    leaving->raise();
    emit currentChanged(below);
    fade(leaving, 1.0, 0.0, UiTiming::ms(UiTiming::kFadeOut), [leaving] { delete leaving.data(); });
}

void Navigator::fade(QWidget* page, double from, double to, int durationMs, std::function<void()> done) {
    // A zero duration, for example with UiTiming's scale at 0, runs the end action at once with no
    // animation.
    if (durationMs <= 0) {
        done();
        emit transitionFinished();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(from);
    page->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(durationMs);
    QPointer<QWidget> target = page;
    connect(animation, &QVariantAnimation::valueChanged, this, [target](const QVariant& value) {
        if (target) {
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(target->graphicsEffect())) {
                e->setOpacity(value.toDouble());
            }
        }
    });
    m_animation = animation;
    // Stored rather than run from the finished slot, so that finishRunning() runs it once, either
    // at the natural end or when a new transition cuts this one short.
    m_onAnimationEnd = [target, done = std::move(done)] {
        if (target) {
            target->setGraphicsEffect(nullptr);  // children with effects of their own paint directly again
        }
        done();
    };
    connect(animation, &QVariantAnimation::finished, this, [this] { finishRunning(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::finishRunning() {
    if (!m_animation) {
        return;
    }
    QVariantAnimation* animation = m_animation;
    m_animation = nullptr;
    // The members are cleared before running `done`, and the animation is disconnected, so
    // stopping it or a reentrant call cannot run the action twice.
    auto done = std::move(m_onAnimationEnd);
    m_onAnimationEnd = nullptr;
    animation->disconnect(this);
    if (animation->state() == QAbstractAnimation::Running) {
        animation->stop();  // deletes it
    }
    if (done) {
        done();
    }
    emit transitionFinished();
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& page : m_pages) {
        if (page) {
            page->setGeometry(rect());
        }
    }
}

}  // namespace app
