#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace app {

/// An on/off switch: a rounded track with a knob that slides, in the primary colour when on.
/// A click toggles it and emits toggled(); setChecked() from a render animates the same way.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    /// `animationMs`: the knob's travel, nominal (scaled by UiTiming).
    static constexpr int kDefaultAnimationMs = 150;

    explicit ToggleSwitch(int animationMs = kDefaultAnimationMs, QWidget* parent = nullptr);
    explicit ToggleSwitch(QWidget* parent) : ToggleSwitch(kDefaultAnimationMs, parent) {}

    QSize sizeHint() const override;
    /// Where the knob is: 0.0 off, 1.0 on.
    double knobPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void animateTo(bool on);

    QVariantAnimation* m_knob = nullptr;
};

}  // namespace app
