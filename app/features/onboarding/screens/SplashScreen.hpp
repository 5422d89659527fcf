#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

class QVariantAnimation;

namespace app {

class ProviderContainer;

/// The first screen of every run: the logo, the name and the tagline fade in (ease-in) and
/// grow from 0.8 to 1 (ease-out-back) over the first half of a 1.5 s entrance. After at
/// least 2 s it gives way, with a fade, to the onboarding on the first start and to the
/// main layout on every later one.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(ProviderContainer& container, QWidget* parent = nullptr);

    /// The entrance's current opacity and scale (for tests driving a fake clock).
    double contentOpacity() const { return m_opacity; }
    double contentScale() const { return m_scale; }
    QVariantAnimation* entrance() const { return m_controller; }

    /// Opacity and scale at `progress` (0..1) of the entrance.
    static double opacityAt(double progress);
    static double scaleAt(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> initializeApp();

    ProviderContainer& m_container;
    QWidget* m_column;
    QVariantAnimation* m_controller;
    double m_opacity = 0.0;
    double m_scale = 0.8;
};

}  // namespace app
