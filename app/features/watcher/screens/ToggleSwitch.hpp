#pragma once

#include <QAbstractButton>

namespace app {

/// An on/off switch: a rounded track with a round thumb, the primary colour when on.
/// It is a checkable button, so `toggled(bool)` reports the user's change and QTest clicks it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

}  // namespace app
